#include "cli/BackupCommands.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

#include "archive/BackupFile.h"
#include "cli/CliArguments.h"
#include "cli/CliFeedback.h"
#include "platform/SettingsPlace.h"
#include "run/BackupPreview.h"
#include "run/BackupRun.h"
#include "run/HistorySets.h"
#include "run/RunClock.h"
#include "run/SettingsFile.h"
#include "run/TerminalText.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// The options every backup command takes besides its values.
struct TRunOptions {
    bool DryRun = false;
    bool SkipUnreadable = false;
    bool Verify = false;
    bool Reread = false;
    bool Quiet = false;
    bool Verbose = false;
    std::optional<std::string> RetrySecondsText;
    int RetrySeconds = 60;
    std::optional<std::string> VolumeSizeText;
    int64_t VolumeSize = kFormatLimit;

    TVerbosity Verbosity() const {
        return Quiet ? TVerbosity::Quiet : Verbose ? TVerbosity::Verbose : TVerbosity::Normal;
    }
};

void AddRunOptions(std::vector<TOption>& table, TRunOptions& options) {
    table.push_back({"dry-run", 'n', nullptr, &options.DryRun});
    table.push_back({"skip-unreadable", 0, nullptr, &options.SkipUnreadable});
    table.push_back({"verify", 0, nullptr, &options.Verify});
    table.push_back({"reread", 0, nullptr, &options.Reread});
    table.push_back({"retry-seconds", 0, &options.RetrySecondsText});
    table.push_back({"volume-size", 0, &options.VolumeSizeText});
    table.push_back({"quiet", 'q', nullptr, &options.Quiet});
    table.push_back({"verbose", 'v', nullptr, &options.Verbose});
}

// A byte count with an optional K, M or G (1024-fold each): "64M".
std::optional<int64_t> ParseByteCount(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || value < 0) return std::nullopt;
    const std::string_view unit(rest, static_cast<std::size_t>(end - rest));
    const int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    if (shift < 0 || value > (INT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

std::optional<std::string> CheckRunOptions(TRunOptions& options) {
    if (options.Quiet && options.Verbose) return "--quiet and --verbose exclude each other";
    if (options.RetrySecondsText) {
        auto seconds = ParseInteger(*options.RetrySecondsText);
        if (!seconds || *seconds < 0) return "--retry-seconds takes 0 or more";
        options.RetrySeconds = *seconds;
    }
    if (options.VolumeSizeText) {
        constexpr int64_t kSmallestVolume = 1024;
        auto bytes = ParseByteCount(*options.VolumeSizeText);
        if (!bytes || *bytes < kSmallestVolume || *bytes > kFormatLimit)
            return "--volume-size takes 1K to 2G less one byte (2147483647)";
        options.VolumeSize = *bytes;
    }
    return std::nullopt;
}

struct TBackupArguments {
    std::optional<std::string> Source;
    std::optional<std::string> Dest;
    std::optional<std::string> Include;
    std::optional<std::string> Exclude;
    std::optional<std::string> Compress;
    std::optional<std::string> KeepDays;
    std::optional<std::string> Set;
    std::optional<std::string> Config;
    TRunOptions Run;

    bool HasRunValues() const { return Source || Dest || Include || Exclude || Compress || KeepDays; }
};

std::string PreviewLine(const TPreviewEntry& entry) {
    using Kind = TPreviewEntry::Kind;
    const std::string name = entry.Name.empty() ? "." : ForTerminal(entry.Name, "");
    switch (entry.What) {
        case Kind::Store:
            return "would store: " + name + " (" + std::to_string(entry.Size) + " bytes)";
        case Kind::FolderUnreadable:
            return "would pass over: " + name + "/ (the folder cannot be read)";
        case Kind::FileUnreadable:
            return "would pass over: " + name + " (the file cannot be opened)";
        case Kind::NameNotRecordable:
            return "would pass over: " + name + " (the archive cannot record the name)";
        case Kind::NotRegular:
            return "would leave out: " + name + " (not a regular file)";
        case Kind::LinkBack:
            return "would leave out: " + name + "/ (a folder the walk is already in)";
        case Kind::FolderLink:
            return "would leave out: " + name + " (a link to a folder)";
        case Kind::LinkOutside:
            return "would leave out: " + name + " (a link to a file outside the source)";
        case Kind::LinkNowhere:
            return "would leave out: " + name + " (a link that leads nowhere)";
        case Kind::LinkNotRegular:
            return "would leave out: " + name + " (a link to something other than a regular file)";
        case Kind::SetFolder:
            return "would leave out: " + name + "/ (the run's own set folder)";
        case Kind::ExcludedFolder:
            return "would leave out: " + name + "/ (excluded folder)";
    }
    return name;
}

// The stored files that are new or changed against the newest archive, after their counts.
void PrintChangesSinceNewest(const TBackupPreview& preview) {
    if (preview.NewestArchive.empty()) return;
    using Since = TPreviewEntry::Since;
    int counts[4] = {};
    for (const TPreviewEntry& entry : preview.Entries)
        if (entry.What == TPreviewEntry::Kind::Store) ++counts[static_cast<int>(entry.SinceNewest)];
    std::cout << "since the newest archive, " << ForTerminal(preview.NewestArchive, "") << ": "
              << counts[static_cast<int>(Since::New)] << " new, " << counts[static_cast<int>(Since::Changed)]
              << " changed, " << counts[static_cast<int>(Since::Same)] << " unchanged (by size and time)\n";
    for (const TPreviewEntry& entry : preview.Entries) {
        if (entry.What != TPreviewEntry::Kind::Store || entry.SinceNewest == Since::Same) continue;
        std::cout << (entry.SinceNewest == Since::New ? "  new: " : "  changed: ") << ForTerminal(entry.Name, "")
                  << "\n";
    }
}

// The dry run's words for what would stop the run at its input checks.
std::string InputProblemText(TBackupInputProblem problem, const TBackupRequest& request) {
    switch (problem) {
        case TBackupInputProblem::Unfilled:
            return "the source, the destination and the age limit must all be given";
        case TBackupInputProblem::NoSource:
            return "the source folder does not exist: " + ForTerminal(request.Source);
        case TBackupInputProblem::NoDest:
            return "the destination does not exist: " + ForTerminal(request.Dest);
    }
    return {};
}

// What the run would do, from the same rules, with nothing written or deleted.
int DryRun(TBackupRequest request, const TRunOptions& options) {
    if (auto problem = BackupInputProblem(request)) return Fail(InputProblemText(*problem, request));
    TBackupPreview preview = PreviewBackup(request, LocalTime(SystemTime()));
    CompareWithNewestArchive(preview, request);
    if (options.Quiet) return kSuccess;
    for (const TPreviewEntry& entry : preview.Entries) std::cout << PreviewLine(entry) << "\n";
    std::cout << "would write: " << ForTerminal(preview.ArchivePath, "") << " (" << preview.Files << " files, "
              << preview.Bytes << " bytes)\n";
    const std::vector<const TPreviewEntry*> largest = LargestFiles(preview);
    if (!largest.empty()) std::cout << "largest files:\n";
    for (const TPreviewEntry* entry : largest)
        std::cout << "  " << entry->Size << "\t" << ForTerminal(entry->Name, "") << "\n";
    PrintChangesSinceNewest(preview);
    for (const TOldArchive& old : preview.OldArchives)
        std::cout << "would delete: " << EscapeControls(old.Path.string()) << "\n";
    if (preview.OldArchivesKept)
        std::cout << "would delete no old archive: "
                  << (preview.Files == 0 ? "no file would be stored" : "files or folders would be passed over") << "\n";
    return kSuccess;
}

// Success, or kPassedOver with what the archive lacks on standard error.
int IncompleteStatus(const TRunCounts& counts, const std::vector<std::string>& sizeChanged) {
    if (counts.PassedOver == 0 && sizeChanged.empty()) return kSuccess;
    if (counts.PassedOver > 0)
        std::cerr << "sorvane-cli: " << counts.PassedOver << " files or folders were passed over\n";
    if (!sizeChanged.empty()) {
        std::cerr << "sorvane-cli: " << sizeChanged.size()
                  << " files changed length while they were read; the archive holds them cut, or filled up with"
                     " zeros, at the length they had when opened:\n";
        for (const std::string& name : sizeChanged) std::cerr << "  " << ForTerminal(name, "") << "\n";
    }
    std::cerr << "sorvane-cli: no old archive was deleted\n";
    return kPassedOver;
}

// One run with its report on standard output; the exit status.
int RunBackup(TBackupRequest& request, const TRunOptions& options) {
    if (options.DryRun) return DryRun(request, options);
    TCliFeedback feedback(options.Verbosity());
    TBackupFile backup(feedback);
    request.Unreadable = {.RetryAttempts = options.RetrySeconds,
                          .RetryPause = std::chrono::seconds(1),
                          .SkipUnreadable = options.SkipUnreadable,
                          .SkipTooLarge = options.SkipUnreadable};
    request.VerifyAfter = options.Verify;
    request.Reread = options.Reread;
    request.VolumeLimit = options.VolumeSize;
    if (feedback.DrawsProgress() && !BackupInputProblem(request))
        feedback.SetWholeRun(PreviewBackup(request, LocalTime(SystemTime())).Bytes);
    TSettings settings;
    TBackupRun run(backup, feedback);
    const bool written = run.Run(request, settings);
    feedback.FinishReport();
    // Once the archive has its name, a signal has cost nothing but the deletion.
    if (!written) return CancelRequested() ? ExitCancelled() : kFailure;
    if (CancelRequested())
        std::cerr << "sorvane-cli: the archive was complete when the signal came; no old archive was deleted\n";
    return IncompleteStatus(run.Counts(), backup.SizeChangedFiles());
}

int ValuesBackup(const TBackupArguments& arguments) {
    if (!arguments.Source || !arguments.Dest || arguments.Source->empty() || arguments.Dest->empty())
        return Usage("backup", "backup needs --source and --dest, or --set");
    if (arguments.Config) return Usage("backup", "--config goes with --set");
    auto compress = ParseInteger(arguments.Compress.value_or("0"));
    auto keepDays = ParseInteger(arguments.KeepDays.value_or("-1"));
    if (!compress || !IsCompressType(*compress)) return Usage("backup", "--compress takes 0 to 4");
    if (!keepDays || *keepDays < -1) return Usage("backup", "--keep-days takes -1 or more");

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
    return RunBackup(request, arguments.Run);
}

// The file the window reads its settings from, unless --config names another.
fs::path SettingsFile(const std::optional<std::string>& config) {
    return config ? fs::path(*config) : ChosenSettingsFile();
}

// What the history sets are read for.
enum class TSetsUse { List, Run };

// A settings file that stops midway loads, but its last set may hold the
// defaults for what was cut off, and the age limit's default deletes
// archives that the set would have kept: its sets are listed with a warning
// and never run. True when the sets may still be used for `use`.
bool TellCutShort(const TSettingsFile& file, const fs::path& path, TSetsUse use) {
    const bool inElement = file.Problem() == TSettingsFile::LoadProblem::EndsInElement;
    std::cerr << "sorvane-cli: " << (use == TSetsUse::List ? "warning: " : "") << "the settings file '"
              << EscapeControls(path.string()) << "' ends inside " << (inElement ? "an element" : "a quoted text")
              << "; it was cut short, so "
              << (use == TSetsUse::List ? "the last sets listed may be incomplete\n" : "no set is run from it\n");
    return use == TSetsUse::List;
}

// What the settings file holds for running its sets.
struct THistory {
    // In the order of their names, as the window lists them.
    std::vector<TNamedHistorySet> Sets;
    // The window's compression choice as it starts, in force until a set changes it.
    TCompressType Compress = TCompressType::Stored;
};

// The history of the settings file, read as the window reads the file: a
// fault keeps what came before it, and is told once. None when a run must
// not use it.
std::optional<THistory> LoadHistory(const std::optional<std::string>& config, TSetsUse use) {
    const fs::path path = SettingsFile(config);
    std::error_code error;
    if (!fs::exists(path, error)) {
        std::cerr << "sorvane-cli: no settings file at '" << EscapeControls(path.string()) << "'\n";
        return THistory{};
    }
    TSettingsFile file(path);
    switch (file.Problem()) {
        case TSettingsFile::LoadProblem::None:
            break;
        case TSettingsFile::LoadProblem::Fault:
            std::cerr << "sorvane-cli: the settings file '" << EscapeControls(path.string())
                      << "' cannot be read to its end; the sets before the fault are used. The reason:\n"
                      << ForTerminal(file.FaultMessage()) << "\n";
            break;
        case TSettingsFile::LoadProblem::EndsInElement:
        case TSettingsFile::LoadProblem::EndsInQuotedText:
            if (!TellCutShort(file, path, use)) return std::nullopt;
            break;
        case TSettingsFile::LoadProblem::NotOurs:
            std::cerr << "sorvane-cli: '" << EscapeControls(path.string()) << "' holds no settings of SORVANE\n";
            break;
    }
    THistory history;
    history.Sets = ReadHistorySets(file.HistoryRoot());
    std::sort(history.Sets.begin(), history.Sets.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    TSettings settings;
    settings.Load(file.HistoryRoot(), "");  // no home: only the recent lists' defaults need it
    history.Compress = settings.BackupCompress;
    return history;
}

// The run of a set as the window makes it after loading the set, with the
// compression type `compress` that the window then shows (HistorySetCompress).
int RunSet(const TNamedHistorySet& set, TCompressType compress, const TRunOptions& options) {
    TBackupRequest request;
    request.Dest = set.Values.Dest;
    request.Source = set.Values.Source;
    request.IncludeMasks = set.Values.IMask;
    request.ExcludeMasks = set.Values.EMask;
    request.AgeLimit = set.Values.Time;
    request.Compress = compress;
    request.History = set.Name;
    const int status = RunBackup(request, options);
    if (status == kFailure) std::cerr << "sorvane-cli: set " << ForTerminal(set.Name, "") << " failed\n";
    return status;
}

int SetBackup(const TBackupArguments& arguments) {
    if (arguments.HasRunValues())
        return Usage("backup", "--set takes the values of the set; give no other backup value");
    const std::optional<std::string> name = ToSjis(*arguments.Set);
    if (!name) return kUsage;
    const auto history = LoadHistory(arguments.Config, TSetsUse::Run);
    if (!history) return kUsage;
    for (const TNamedHistorySet& set : history->Sets)
        if (set.Name == *name)
            return RunSet(set, HistorySetCompress(set.Values.Compress, history->Compress), arguments.Run);
    std::cerr << "sorvane-cli: no history set named " << EscapeControls(*arguments.Set) << "\n";
    return kUsage;
}

// The worse of two statuses of backup-all: a failure before files passed over before success.
int WorseStatus(int a, int b) {
    auto rank = [](int status) { return status == kFailure ? 2 : status == kPassedOver ? 1 : 0; };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace

int BackupCommand(const std::vector<std::string>& args) {
    TBackupArguments arguments;
    std::vector<TOption> table = {{"source", 0, &arguments.Source},     {"dest", 0, &arguments.Dest},
                                  {"include", 0, &arguments.Include},   {"exclude", 0, &arguments.Exclude},
                                  {"compress", 0, &arguments.Compress}, {"keep-days", 0, &arguments.KeepDays},
                                  {"set", 0, &arguments.Set},           {"config", 0, &arguments.Config}};
    AddRunOptions(table, arguments.Run);
    std::vector<std::string> operands;
    if (auto status = ParseOptions("backup", args, table, operands)) return *status;
    if (!operands.empty()) return Usage("backup", "unexpected argument " + operands[0]);
    if (auto problem = CheckRunOptions(arguments.Run)) return Usage("backup", *problem);
    return arguments.Set ? SetBackup(arguments) : ValuesBackup(arguments);
}

int BackupAllCommand(const std::vector<std::string>& args) {
    std::optional<std::string> config;
    TRunOptions options;
    std::vector<TOption> table = {{"config", 0, &config}};
    AddRunOptions(table, options);
    std::vector<std::string> operands;
    if (auto status = ParseOptions("backup-all", args, table, operands)) return *status;
    if (!operands.empty()) return Usage("backup-all", "unexpected argument " + operands[0]);
    if (auto problem = CheckRunOptions(options)) return Usage("backup-all", *problem);
    const auto history = LoadHistory(config, TSetsUse::Run);
    if (!history) return kUsage;
    int status = kSuccess;
    // As in the window's back-up-all, a set that does not choose a type runs
    // with the one the set before it left.
    TCompressType compress = history->Compress;
    for (const TNamedHistorySet& set : history->Sets) {
        // An interrupt ends every set, not only the one in progress; a set
        // whose archive was complete when it came keeps its status.
        if (CancelRequested()) return ExitCancelled();
        if (!options.Quiet) std::cout << "[" << ForTerminal(set.Name, "") << "]" << std::endl;
        compress = HistorySetCompress(set.Values.Compress, compress);
        const int setStatus = RunSet(set, compress, options);
        if (CancelRequested() && setStatus == CancelStatus()) return setStatus;
        status = WorseStatus(status, setStatus);
    }
    return status;
}

int SetsCommand(const std::vector<std::string>& args) {
    std::optional<std::string> config;
    std::vector<std::string> operands;
    if (auto status = ParseOptions("sets", args, {{"config", 0, &config}}, operands)) return *status;
    if (!operands.empty()) return Usage("sets", "unexpected argument " + operands[0]);
    const auto history = LoadHistory(config, TSetsUse::List);  // a list always has its sets
    for (const TNamedHistorySet& set : history->Sets) {
        const THistorySet& values = set.Values;
        for (const std::string* text : {&set.Name, &values.Dest, &values.Source, &values.IMask, &values.EMask})
            std::cout << ForTerminal(*text, "") << '\t';
        // The type the set runs with on its own (backup --set).
        std::cout << values.Time.Days() << '\t'
                  << static_cast<int>(HistorySetCompress(values.Compress, history->Compress)) << '\n';
    }
    return kSuccess;
}
