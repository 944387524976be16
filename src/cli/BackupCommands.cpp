#include "cli/BackupCommands.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "archive/BackupFile.h"
#include "cli/CliArguments.h"
#include "cli/CliFeedback.h"
#include "config/ConfigExceptions.h"
#include "config/VelConfig.h"
#include "platform/ProgramDirectory.h"
#include "platform/SettingsPlace.h"
#include "run/BackupRun.h"
#include "run/HistorySets.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

struct TBackupArguments {
    std::optional<std::string> Source;
    std::optional<std::string> Dest;
    std::optional<std::string> Include;
    std::optional<std::string> Exclude;
    std::optional<std::string> Compress;
    std::optional<std::string> KeepDays;
    std::optional<std::string> Set;
    std::optional<std::string> Config;

    bool HasRunValues() const { return Source || Dest || Include || Exclude || Compress || KeepDays; }
};

// One run with its report on standard output; the exit status.
int RunBackup(TBackupRequest& request) {
    TCliFeedback feedback;
    TBackupFile backup(feedback);
    TSettings settings;
    TBackupRun run(backup, feedback);
    const bool written = run.Run(request, settings);
    if (!run.Started()) return kFailure;
    std::cout << feedback.ReportForTerminal() << "\n";
    if (!written) return CancelRequested() ? Fail("cancelled") : kFailure;
    return kSuccess;
}

int ValuesBackup(const TBackupArguments& arguments) {
    if (!arguments.Source || !arguments.Dest || arguments.Source->empty() || arguments.Dest->empty())
        return Usage("backup needs --source and --dest, or --set");
    if (arguments.Config) return Usage("--config goes with --set");
    auto compress = ParseInteger(arguments.Compress.value_or("0"));
    auto keepDays = ParseInteger(arguments.KeepDays.value_or("3"));
    if (!compress || !IsCompressType(*compress)) return Usage("--compress takes 0 to 4");
    if (!keepDays || *keepDays < -1) return Usage("--keep-days takes -1 or more");

    TBackupRequest request;
    auto source = ToSjis(*arguments.Source);
    auto dest = ToSjis(*arguments.Dest);
    auto include = ToSjis(arguments.Include.value_or("*.*"));
    auto exclude = ToSjis(arguments.Exclude.value_or(""));
    if (!source || !dest || !include || !exclude) return kFailure;
    request.Source = *source;
    request.Dest = *dest;
    request.IncludeMasks = *include;
    request.ExcludeMasks = *exclude;
    request.AgeLimit = {std::to_string(*keepDays), *keepDays};
    request.Compress = static_cast<TCompressType>(*compress);
    request.History = SjisLiteral("(不明)");
    return RunBackup(request);
}

// A stored value that names no compression type stores.
TCompressType RunCompressType(int32_t stored) {
    return IsCompressType(stored) ? static_cast<TCompressType>(stored) : TCompressType::Stored;
}

// The file the window reads its settings from, unless --config names another.
fs::path SettingsFile(const std::optional<std::string>& config) {
    if (config) return *config;
    const char* named = std::getenv("SORVANE_CONFIG");
    if (named && *named) return named;
    return SettingsFilePath(ProgramDirectory().value_or("."));
}

// The history sets of the settings file, in the order of their names as the
// window lists them. Read as the window reads the file: a fault keeps what
// came before it.
std::vector<TNamedHistorySet> LoadHistorySets(const std::optional<std::string>& config) {
    const fs::path path = SettingsFile(config);
    std::error_code error;
    if (!fs::exists(path, error)) {
        std::cerr << "sorvane-cli: no settings file at '" << path.string() << "'\n";
        return {};
    }
    TVELConfigFile file;
    try {
        file.LoadFromNativeFile(path);
    } catch (const Exception& fault) {
        std::cerr << "sorvane-cli: " << path.string() << ": " << ForTerminal(fault.Message())
                  << " (what comes before it is used)\n";
    }
    const TVELConfigElement* historyRoot = file.GetElement("/TOP/History", false);
    if (!historyRoot) return {};
    std::vector<TNamedHistorySet> sets = ReadHistorySets(*historyRoot);
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return sets;
}

// The run of a set as the window makes it after loading the set.
int RunSet(const TNamedHistorySet& set) {
    TBackupRequest request;
    request.Dest = set.Values.Dest;
    request.Source = set.Values.Source;
    request.IncludeMasks = set.Values.IMask;
    request.ExcludeMasks = set.Values.EMask;
    request.AgeLimit = set.Values.Time;
    request.Compress = RunCompressType(set.Values.Compress);
    request.History = set.Name;
    const int status = RunBackup(request);
    if (status != kSuccess) std::cerr << "sorvane-cli: set " << ForTerminal(set.Name) << " failed\n";
    return status;
}

int SetBackup(const TBackupArguments& arguments) {
    if (arguments.HasRunValues()) return Usage("--set takes the values of the set; give no other backup option");
    const std::optional<std::string> name = ToSjis(*arguments.Set);
    if (!name) return kUsage;
    for (const TNamedHistorySet& set : LoadHistorySets(arguments.Config))
        if (set.Name == *name) return RunSet(set);
    std::cerr << "sorvane-cli: no history set named " << *arguments.Set << "\n";
    return kUsage;
}

// The settings file named by --config, the only option of the set commands.
std::optional<std::string> ParseConfigOption(const std::string& command, const std::vector<std::string>& args,
                                             std::optional<std::string>& config) {
    std::vector<std::string> operands;
    if (auto problem = ParseOptions(command, args, {{"config", &config}}, operands)) return problem;
    if (!operands.empty()) return "unexpected argument " + operands[0];
    return std::nullopt;
}

}  // namespace

int BackupCommand(const std::vector<std::string>& args) {
    TBackupArguments arguments;
    std::vector<std::string> operands;
    auto problem = ParseOptions("backup", args,
                                {{"source", &arguments.Source},
                                 {"dest", &arguments.Dest},
                                 {"include", &arguments.Include},
                                 {"exclude", &arguments.Exclude},
                                 {"compress", &arguments.Compress},
                                 {"keep-days", &arguments.KeepDays},
                                 {"set", &arguments.Set},
                                 {"config", &arguments.Config}},
                                operands);
    if (problem) return Usage(*problem);
    if (!operands.empty()) return Usage("unexpected argument " + operands[0]);
    return arguments.Set ? SetBackup(arguments) : ValuesBackup(arguments);
}

int BackupAllCommand(const std::vector<std::string>& args) {
    std::optional<std::string> config;
    if (auto problem = ParseConfigOption("backup-all", args, config)) return Usage(*problem);
    int status = kSuccess;
    for (const TNamedHistorySet& set : LoadHistorySets(config)) {
        std::cout << "[" << ForTerminal(set.Name) << "]" << std::endl;
        if (RunSet(set) != kSuccess) status = kFailure;
        // An interrupt ends every set, not only the one in progress.
        if (CancelRequested()) break;
    }
    return status;
}

int SetsCommand(const std::vector<std::string>& args) {
    std::optional<std::string> config;
    if (auto problem = ParseConfigOption("sets", args, config)) return Usage(*problem);
    for (const TNamedHistorySet& set : LoadHistorySets(config)) {
        const THistorySet& values = set.Values;
        std::cout << ForTerminal(set.Name) << '\t' << ForTerminal(values.Dest) << '\t' << ForTerminal(values.Source)
                  << '\t' << ForTerminal(values.IMask) << '\t' << ForTerminal(values.EMask) << '\t'
                  << values.Time.Days() << '\t' << static_cast<int>(RunCompressType(values.Compress)) << '\n';
    }
    return kSuccess;
}
