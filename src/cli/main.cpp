// sorvane-cli: one backup run as the main window makes it, restore, list and
// verify, for scripts and machines without a display. Arguments arrive as
// UTF-8 and are converted strictly to the system's Shift-JIS texts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "run/BackupRun.h"
#include "cli/CliFeedback.h"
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
    "  sorvane-cli restore ARCHIVE DIR\n"
    "  sorvane-cli list ARCHIVE\n"
    "  sorvane-cli verify ARCHIVE\n"
    "\n"
    "backup   writes the files of SOURCE selected by the masks (';' or ',' between masks,\n"
    "         include default *.*) into DEST/<leaf name of SOURCE>/YYMMDD hhmmss.bck, then\n"
    "         deletes the archives of that folder at least N days old (default 3, -1 keeps\n"
    "         all). --compress 0 stores; 1, 2, 3, 4 compress, searching harder\n"
    "         in that order (3 is the window's choice).\n"
    "restore  recreates every file of ARCHIVE below DIR.\n"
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

int BackupCommand(const std::vector<std::string>& args) {
    std::map<std::string, std::string> options = {
        {"--include", "*.*"}, {"--exclude", ""}, {"--compress", "0"}, {"--keep-days", "3"}};
    for (std::size_t i = 0; i < args.size(); i += 2) {
        bool known = args[i] == "--source" || args[i] == "--dest" || options.count(args[i]);
        if (!known) return Usage("unknown option " + args[i]);
        if (i + 1 >= args.size()) return Usage("missing value for " + args[i]);
        options[args[i]] = args[i + 1];
    }
    if (options["--source"].empty() || options["--dest"].empty()) return Usage("backup needs --source and --dest");
    auto compress = ParseInteger(options["--compress"]);
    auto keepDays = ParseInteger(options["--keep-days"]);
    if (!compress || *compress < 0 || *compress > 4) return Usage("--compress takes 0 to 4");
    if (!keepDays || *keepDays < -1) return Usage("--keep-days takes -1 or more");

    auto source = ToSjis(options["--source"]);
    auto dest = ToSjis(options["--dest"]);
    auto include = ToSjis(options["--include"]);
    auto exclude = ToSjis(options["--exclude"]);
    if (!source || !dest || !include || !exclude) return kFailure;
    std::error_code error;
    if (!fs::is_directory(options["--source"], error))
        return Fail("source directory does not exist: " + options["--source"]);
    if (!fs::is_directory(options["--dest"], error))
        return Fail("destination directory does not exist: " + options["--dest"]);

    std::time_t clock = std::time(nullptr);
    std::tm now{};
    localtime_r(&clock, &now);
    std::string setFolder = MakeSetFolder(*dest, *source);
    std::string archiveName = MakeArchiveName(now);
    std::string archivePath = MakeArchivePath(setFolder, archiveName);
    PrepareFolder(setFolder);

    TCliFeedback feedback;
    TBackupFile backup(feedback);
    backup.OnProcessFileChange = [&](TBackupFile& sender) { feedback.SetCurrentFile(sender.ProcessFile()); };
    bool ok = backup.Backup(archivePath, *source, TrimText(*include), TrimText(*exclude), *compress);
    std::cout << feedback.ReportForTerminal() << "\n";
    if (!ok) {
        if (feedback.PumpAndCheckCancel()) std::cerr << "sorvane-cli: cancelled\n";
        return Fail("backup failed, no archive written: " + ForTerminal(archivePath));
    }
    DeleteOldArchives(setFolder, archiveName, *keepDays, now, [](const std::string& base) {
        std::cout << ForTerminal(SjisLiteral("削除中： ") + base) << "\n";
    });
    std::cout << ForTerminal(std::to_string(backup.FileCount()) + SjisLiteral("個のファイルをバックアップしました。"))
              << "\n";
    return kSuccess;
}

// Restore and verify share the reader; verify has no target.
int ReadCommand(const std::string& archiveArg, const std::optional<std::string>& targetArg) {
    auto archive = ToSjis(archiveArg);
    auto target = targetArg ? ToSjis(*targetArg) : std::optional<std::string>("");
    if (!archive || !target) return kFailure;
    TCliFeedback feedback;
    TBackupFile file(feedback);
    int files = 0;
    file.OnProcessFileChange = [&](TBackupFile& sender) {
        feedback.SetCurrentFile(sender.ProcessFile());
        ++files;
    };
    bool ok;
    if (!targetArg) {
        ok = file.Verify(*archive);
    } else {
        PrepareFolder(*target);
        ok = file.Restore(*archive, *target);
    }
    if (!ok) {
        if (feedback.PumpAndCheckCancel()) return Fail("cancelled");
        if (!feedback.FailureShown()) return Fail("cannot open the archive or the target: " + archiveArg);
        return kFailure;
    }
    std::cout << files << (targetArg ? " files restored\n" : " files, archive is whole\n");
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
    if (command == "restore" && args.size() == 2) {
        if (args[1].empty()) return Usage("restore needs a target directory");
        return ReadCommand(args[0], args[1]);
    }
    if (command == "list" && args.size() == 1) return ListCommand(args[0]);
    if (command == "verify" && args.size() == 1) return ReadCommand(args[0], std::nullopt);
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kUsageText;
        return kSuccess;
    }
    return Usage("unknown command or wrong number of arguments: " + command);
}
