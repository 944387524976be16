// sorvane-cli: the backup and restore runs of the main window, and list and
// verify, for scripts and machines without a display. Arguments arrive as
// UTF-8 and are converted strictly to the system's Shift-JIS texts; the runs
// themselves are the run layer's, so both front ends behave alike.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "cli/CliFeedback.h"
#include "platform/FileTimes.h"
#include "run/BackupRun.h"
#include "run/RestoreRun.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage:\n"
    "  sorvane-cli backup --source DIR --dest DIR [--include MASKS] [--exclude MASKS]\n"
    "                     [--compress 0..4] [--keep-days N]\n"
    "  sorvane-cli restore ARCHIVE DIR [--only MASKS]\n"
    "  sorvane-cli list ARCHIVE\n"
    "  sorvane-cli verify ARCHIVE\n"
    "\n"
    "backup   writes the files of SOURCE selected by the masks (';' or ',' between masks,\n"
    "         include default *.*) into DEST/<leaf name of SOURCE>/YYMMDD hhmmss.bck, then\n"
    "         deletes the archives of that folder at least N days old (default 3, -1 keeps\n"
    "         all). --compress 0 stores; 1, 2, 3, 4 compress, searching harder\n"
    "         in that order (3 is the window's choice). An exclude mask ending with\n"
    "         / or \\ leaves out folders of that name: --exclude '*.obj;node_modules/;.git/'\n"
    "restore  recreates the files of ARCHIVE below DIR (DIR is made when missing);\n"
    "         --only restores just the files whose name matches the masks.\n"
    "list     one line per file: method, size, stored length, last-write time, name\n"
    "         (tab-separated).\n"
    "verify   reads every record; exit status 0 when the archive is whole.\n"
    "\n"
    "A file that cannot be opened is tried for a minute; then a terminal is asked\n"
    "whether to try again, and a run without a terminal answers No.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "sorvane-cli: " << problem << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

int Fail(const std::string& message) {
    std::cerr << "sorvane-cli: " << message << "\n";
    return kFailure;
}

// A UTF-8 argument as a Shift-JIS text; none (and a message) when it has no exact form.
std::optional<std::string> ToSjis(const std::string& utf8) {
    auto sjis = Utf8ToSjis(utf8);
    if (!sjis) std::cerr << "sorvane-cli: cannot be written in Shift-JIS: " << utf8 << "\n";
    return sjis;
}

std::optional<int> ParseInteger(const std::string& text) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// One long option that takes a value, and where the value goes.
struct TValueOption {
    const char* Name;
    std::string* Value;
};

// Reads `--name VALUE` and `--name=VALUE` options anywhere among the
// arguments after the command; the rest come back in order as operands. A
// usage problem otherwise.
std::optional<std::string> ParseOptions(const std::string& command, std::vector<std::string> args,
                                        const std::vector<TValueOption>& options, std::vector<std::string>& operands) {
    std::vector<option> table;
    for (std::size_t i = 0; i < options.size(); ++i)
        table.push_back({options[i].Name, required_argument, nullptr, static_cast<int>(i)});
    table.push_back({nullptr, 0, nullptr, 0});
    std::vector<char*> argv{const_cast<char*>(command.c_str())};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    optind = 0;  // a fresh scan, with GNU getopt's defaults
    opterr = 0;
    for (int code; (code = getopt_long(argc, argv.data(), ":", table.data(), nullptr)) != -1;) {
        if (code == ':') return "missing value for " + std::string(argv[optind - 1]);
        if (code < 0 || code >= static_cast<int>(options.size()))
            return "unknown option " + std::string(argv[optind - 1]);
        *options[static_cast<std::size_t>(code)].Value = optarg;
    }
    operands.assign(argv.begin() + optind, argv.begin() + argc);
    return std::nullopt;
}

struct TBackupArguments {
    std::string Source;
    std::string Dest;
    std::string Include = "*.*";
    std::string Exclude;
    std::string Compress = "0";
    std::string KeepDays = "3";
};

int BackupCommand(const std::vector<std::string>& args) {
    TBackupArguments arguments;
    std::vector<std::string> operands;
    auto problem = ParseOptions("backup", args,
                                {{"source", &arguments.Source},
                                 {"dest", &arguments.Dest},
                                 {"include", &arguments.Include},
                                 {"exclude", &arguments.Exclude},
                                 {"compress", &arguments.Compress},
                                 {"keep-days", &arguments.KeepDays}},
                                operands);
    if (problem) return Usage(*problem);
    if (!operands.empty()) return Usage("unexpected argument " + operands[0]);
    if (arguments.Source.empty() || arguments.Dest.empty()) return Usage("backup needs --source and --dest");
    auto compress = ParseInteger(arguments.Compress);
    auto keepDays = ParseInteger(arguments.KeepDays);
    if (!compress || !IsCompressType(*compress)) return Usage("--compress takes 0 to 4");
    if (!keepDays || *keepDays < -1) return Usage("--keep-days takes -1 or more");

    TBackupRequest request;
    auto source = ToSjis(arguments.Source);
    auto dest = ToSjis(arguments.Dest);
    auto include = ToSjis(arguments.Include);
    auto exclude = ToSjis(arguments.Exclude);
    if (!source || !dest || !include || !exclude) return kFailure;
    request.Source = *source;
    request.Dest = *dest;
    request.IncludeMasks = *include;
    request.ExcludeMasks = *exclude;
    request.AgeLimit = {std::to_string(*keepDays), *keepDays};
    request.Compress = static_cast<TCompressType>(*compress);
    request.History = SjisLiteral("(不明)");

    TCliFeedback feedback;
    TBackupFile backup(feedback);
    TSettings settings;
    TBackupRun run(backup, feedback);
    const bool written = run.Run(request, settings);
    if (!run.Started()) return kFailure;
    std::cout << feedback.ReportForTerminal() << "\n";
    if (!written) return feedback.PumpAndCheckCancel() ? Fail("cancelled") : kFailure;
    return kSuccess;
}

int RestoreCommand(const std::vector<std::string>& args) {
    std::string only;
    std::vector<std::string> operands;
    if (auto problem = ParseOptions("restore", args, {{"only", &only}}, operands)) return Usage(*problem);
    if (operands.size() != 2) return Usage("restore takes an archive and a target directory");
    if (operands[1].empty()) return Usage("restore needs a target directory");
    auto archive = ToSjis(operands[0]);
    auto target = ToSjis(operands[1]);
    auto masks = ToSjis(only);
    if (!archive || !target || !masks) return kFailure;
    TCliFeedback feedback;
    TBackupFile file(feedback);
    file.RestoreMasks = TrimText(*masks);
    TStatistics statistics;
    TRestoreRun run(file, feedback);
    if (run.Run(*archive, *target, "", statistics)) return kSuccess;
    return feedback.PumpAndCheckCancel() ? Fail("cancelled") : kFailure;
}

int VerifyCommand(const std::string& archiveArg) {
    auto archive = ToSjis(archiveArg);
    if (!archive) return kFailure;
    TCliFeedback feedback;
    TBackupFile file(feedback);
    int files = 0;
    file.OnProcessFileChange = [&](TBackupFile& sender) {
        feedback.ShowFileAtWork(sender.ProcessFile(), SjisLiteral("検証中...： ") + LeafName(sender.ProcessFile()));
        ++files;
    };
    if (!file.Verify(*archive)) {
        if (feedback.PumpAndCheckCancel()) return Fail("cancelled");
        return Fail(ForTerminal(SjisLiteral("検証に失敗しました。\n") + file.FailureReason()));
    }
    std::cout << files << " files, archive is whole\n";
    return kSuccess;
}

std::string LocalTimeText(uint64_t filetime) {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(filetime, seconds, nanoseconds);
    std::time_t clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32] = "0000-00-00 00:00:00";
    if (localtime_r(&clock, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int ListCommand(const std::string& archiveArg) {
    auto archive = ToSjis(archiveArg);
    if (!archive) return kFailure;
    TArchiveReader reader;
    if (!reader.Open(archiveArg)) return Fail("cannot open the archive: " + archiveArg);
    for (;;) {
        TArchiveRecord record;
        ReadStatus status = reader.Next(record);
        if (status == ReadStatus::End) return kSuccess;
        if (status == ReadStatus::Damaged) return Fail(ForTerminal(reader.Damage()));
        auto parts = SplitArchiveName(record.Name);
        if (!parts)
            return Fail("record " + std::to_string(record.Number) +
                        " has a name that cannot be restored: " + ForTerminal(record.Name));
        std::string name;
        for (const std::string& part : parts->Native) name += (name.empty() ? "" : "/") + part;
        std::cout << static_cast<int>(record.Method) << '\t' << record.Size << '\t' << record.DataLength << '\t'
                  << LocalTimeText(record.Times.LastWrite) << '\t' << name << '\n';
        if (!reader.SkipData()) return Fail(ForTerminal(reader.Damage()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("");
    std::string command = args[0];
    args.erase(args.begin());
    InstallCancelHandler();
    if (command == "backup") return BackupCommand(args);
    if (command == "restore") return RestoreCommand(args);
    if (command == "list" && args.size() == 1) return ListCommand(args[0]);
    if (command == "verify" && args.size() == 1) return VerifyCommand(args[0]);
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kUsageText;
        return kSuccess;
    }
    return Usage("unknown command or wrong number of arguments: " + command);
}
