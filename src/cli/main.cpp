// sorvane-cli: the backup and restore runs of the main window, the backup of
// its history sets, and list and verify, for scripts and machines without a
// display. Arguments arrive as UTF-8 and are converted strictly to the
// system's Shift-JIS texts; the runs themselves are the run layer's, so both
// front ends behave alike. This file holds the archive commands and the
// dispatch; the backups are in BackupCommands.cpp.
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "cli/BackupCommands.h"
#include "cli/CliArguments.h"
#include "cli/CliFeedback.h"
#include "platform/FileTimes.h"
#include "run/BackupRun.h"
#include "run/RestoreRun.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

namespace {

int RestoreCommand(const std::vector<std::string>& args) {
    std::optional<std::string> only;
    std::vector<std::string> operands;
    if (auto problem = ParseOptions("restore", args, {{"only", &only}}, operands)) return Usage(*problem);
    if (operands.size() != 2) return Usage("restore takes an archive and a target directory");
    if (operands[1].empty()) return Usage("restore needs a target directory");
    auto archive = ToSjis(operands[0]);
    auto target = ToSjis(operands[1]);
    auto masks = ToSjis(only.value_or(""));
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
    if (command == "backup-all") return BackupAllCommand(args);
    if (command == "sets") return SetsCommand(args);
    if (command == "restore") return RestoreCommand(args);
    if (command == "list" && args.size() == 1) return ListCommand(args[0]);
    if (command == "verify" && args.size() == 1) return VerifyCommand(args[0]);
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kUsageText;
        return kSuccess;
    }
    return Usage("unknown command or wrong number of arguments: " + command);
}
