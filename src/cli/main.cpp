// sorvane-cli: the backup and restore runs of the main window, the backup of
// its history sets, and list and verify, for scripts and machines without a
// display. Arguments arrive as UTF-8 and are converted strictly to the
// system's Shift-JIS texts; the runs themselves are the run layer's, so both
// front ends behave alike. This file holds the archive commands and the
// dispatch; the backups are in BackupCommands.cpp.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "archive/RunVolumes.h"
#include "cli/BackupCommands.h"
#include "cli/CliArguments.h"
#include "cli/CliFeedback.h"
#include "cli/CliHelp.h"
#include "run/ArchiveContents.h"
#include "run/BackupRun.h"
#include "run/RestoreRun.h"
#include "run/TerminalText.h"
#include "util/Encoding.h"
#include "util/MatchMask.h"
#include "util/Sjis.h"

namespace {

// Parses and checks the operands, converts them to the system's texts, then hands the work to
// TRestoreRun, which shares one feedback object with the TBackupFile it reads through. The exit
// status has three sources, in this order: a usage or conversion problem before the run, a cancel,
// and last the run's own result.
int RestoreCommand(const std::vector<std::string>& args) {
    std::optional<std::string> only;
    bool overwrite = false;
    bool quiet = false;
    bool verbose = false;
    std::vector<std::string> operands;
    // ParseOptions fills the variables through the pointers in the table. A status in its result
    // means the command ends here with that status; an empty one means the operands are ready to
    // be checked.
    if (auto status = ParseOptions("restore", args,
                                   {{"only", 0, &only},
                                    {"overwrite", 0, nullptr, &overwrite},
                                    {"quiet", 'q', nullptr, &quiet},
                                    {"verbose", 'v', nullptr, &verbose}},
                                   operands))
        return *status;
    if (operands.size() != 2) return Usage("restore", "restore takes an archive and a target directory");
    // An empty argument still counts as an operand, so the count check above lets it pass. A
    // script that calls this with an unset quoted variable as the target gets there.
    if (operands[1].empty()) return Usage("restore", "restore needs a target directory");
    if (quiet && verbose) return Usage("restore", "--quiet and --verbose exclude each other");
    auto archive = ToSjis(operands[0]);
    auto target = ToSjis(operands[1]);
    auto masks = ToSjis(only.value_or(""));
    if (!archive || !target || !masks) return kFailure;
    TCliFeedback feedback(quiet ? TVerbosity::Quiet : verbose ? TVerbosity::Verbose : TVerbosity::Normal);
    if (verbose) feedback.NameEachFile();
    // The feedback settings have to be made before the run starts, since the run is given this
    // same object.
    if (overwrite) feedback.AllowOverwrite();
    TBackupFile file(feedback);
    TStatistics statistics;
    TRestoreRun run(file, feedback);
    run.Choice.Masks = TrimText(*masks);
    const bool restored = run.Run(*archive, *target, "", statistics);
    // The report is finished before the result is looked at, so cancelled and failed runs go
    // through it too.
    feedback.FinishReport();
    // The cancel is tested before the result: a run that returned true still exits as cancelled if
    // a signal came in meanwhile.
    if (CancelRequested()) return ExitCancelled();
    return restored ? kSuccess : kFailure;
}

// Two separate answers make up the verdict. Verify tells whether the archive could be read
// through, and Checksums, asked only after that succeeded, tells what its trailer proves. An
// archive without checksums passes; one with a damaged trailer fails although its files could be
// read.
int VerifyCommand(const std::vector<std::string>& args) {
    bool quiet = false;
    std::vector<std::string> operands;
    if (auto status = ParseOptions("verify", args, {{"quiet", 'q', nullptr, &quiet}}, operands)) return *status;
    if (operands.size() != 1) return Usage("verify", "verify takes one archive");
    auto archive = ToSjis(operands[0]);
    if (!archive) return kFailure;
    TCliFeedback feedback(quiet ? TVerbosity::Quiet : TVerbosity::Normal);
    TBackupFile file(feedback);
    int files = 0;
    TRestoreOptions options;
    // Runs while file.Verify is working and captures the local variables by reference, so they
    // must outlive that call. Each call also adds one to the count that the messages below print.
    options.OnProcessFileChange = [&](TBackupFile& sender) {
        feedback.ShowFileAtWork(sender.ProcessFile(), "");
        ++files;
    };
    const bool verified = file.Verify(*archive, options);
    // A signal after the last record still stops the command: the caller asked for that.
    if (CancelRequested()) return ExitCancelled();
    if (!verified) {
        // A failure shown in a box is on stderr already; the others only have their reason.
        if (!feedback.FailureShown()) std::cerr << ForTerminal(file.FailureReason()) << "\n";
        return Fail("verify failed: " + EscapeControls(operands[0]));
    }
    const std::string name = EscapeControls(operands[0]);
    // Damaged leaves the switch for the message and failing status below it; the other two cases
    // return success from inside. Quiet mode drops their lines, so there the exit status alone
    // carries the result.
    switch (file.Checksums()) {
        case TBackupFile::TChecksums::Matched:
            if (!quiet) std::cout << name << ": all " << files << " files match their checksums\n";
            return kSuccess;
        case TBackupFile::TChecksums::None:
            if (!quiet)
                std::cout << name << ": " << files
                          << " files; no checksums: structure and packed streams read to the end\n";
            return kSuccess;
        case TBackupFile::TChecksums::Damaged:
            break;
    }
    // Written even with --quiet, and to stderr, because it explains a failing status.
    std::cerr << "sorvane-cli: " << name << ": the checksum trailer is damaged ("
              << ForTerminal(file.ChecksumProblem(), "") << "); its " << files
              << " files read to the end and can still be restored, unproven\n";
    return kFailure;
}

// The archive name with '/' between its parts (UTF-8), or none.
std::optional<std::string> NativeName(const std::string& archiveName) {
    auto parts = SplitArchiveName(archiveName);
    if (!parts) return std::nullopt;
    std::string name;
    // The slash goes in only when something is already in the name, so the parts "a", "b" and
    // "c.txt" give "a/b/c.txt" with none in front.
    for (const std::string& part : parts->Native) name += (name.empty() ? "" : "/") + part;
    return name;
}

// Expects the name already in UTF-8. A null sum leaves the xxh128 key out altogether instead of
// writing an empty value, so readers of the output must treat that key as optional.
std::string JsonLine(const TArchiveRecord& record, const std::string& name, const TTrailerEntry* sum) {
    const std::string hash = sum ? ",\"xxh128\":" + JsonString(HashText(sum->Hash)) : "";
    return "{\"name\":" + JsonString(name) + ",\"size\":" + std::to_string(record.Size) + hash +
           ",\"stored\":" + std::to_string(record.DataLength) + ",\"method\":" + std::to_string(record.Method) +
           ",\"created\":" + JsonString(IsoLocalTime(record.Times.Creation)) +
           ",\"accessed\":" + JsonString(IsoLocalTime(record.Times.LastAccess)) +
           ",\"modified\":" + JsonString(IsoLocalTime(record.Times.LastWrite)) + "}";
}

// "2026-12-17 13:54:10": the ISO time of a plain line, without its offset.
std::string PlainTime(uint64_t filetime) {
    // Nineteen characters are ten for the date, one for the "T" and eight for the time; what
    // follows is cut off. A shorter text comes through substr whole, and the size test below keeps
    // index 10 inside it.
    std::string time = IsoLocalTime(filetime).substr(0, 19);
    if (time.size() > 10) time[10] = ' ';
    return time;
}

// Tab-separated columns: method, size, stored length, time of last write, name. Scripts may depend
// on this order.
std::string PlainLine(const TArchiveRecord& record, const std::string& name) {
    const std::string time = PlainTime(record.Times.LastWrite);
    return std::to_string(record.Method) + '\t' + std::to_string(record.Size) + '\t' +
           std::to_string(record.DataLength) + '\t' + time + '\t' + EscapeControls(name);
}

// The files of one volume, or of a run of one; kSuccess when it read to its end.
int ListVolume(const std::filesystem::path& path, bool json) {
    // Each record is printed as soon as its header is read, so when damage turns up later the
    // lines before it are already out and the status reports the failure.
    TArchiveReader reader;
    if (!reader.Open(path)) return Fail("cannot open the archive: " + EscapeControls(path.string()));
    for (;;) {
        if (CancelRequested()) return ExitCancelled();
        TArchiveRecord record;
        ReadStatus status = reader.Next(record);
        if (status == ReadStatus::End) return kSuccess;
        if (status == ReadStatus::Damaged) return Fail(ForTerminal(reader.Damage()));
        auto name = NativeName(record.Name);
        if (!name)
            return Fail("record " + std::to_string(record.Number) +
                        " has a name that cannot be restored: " + ForTerminal(record.Name, ""));
        // The checksum is looked up by the record's offset, not by its name, and only for JSON;
        // the plain line has no column for it.
        std::cout << (json ? JsonLine(record, *name, reader.Trailer().Find(record.Offset)) : PlainLine(record, *name))
                  << '\n';
        // Next reads the following record's header, so the reader must first be moved past this
        // record's data. The line is already printed by then, so a file whose data cannot be
        // skipped is still listed.
        if (!reader.SkipData()) return Fail(ForTerminal(reader.Damage()));
    }
}

int ListCommand(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> operands;
    if (auto status = ParseOptions("list", args, {{"json", 0, nullptr, &json}}, operands)) return *status;
    if (operands.size() != 1) return Usage("list", "list takes one archive");
    // Only tests that the name can be converted; the result is dropped, and the search for volumes
    // below gets the UTF-8 operand itself.
    if (!ToSjis(operands[0])) return kFailure;
    // A run's first volume lists the whole run; a volume that cannot be read is named and the rest listed.
    int status = kSuccess;
    for (const TRunVolume& volume : FindRunVolumes(operands[0]).Volumes) {
        const int listed =
            Readable(volume) ? ListVolume(volume.Path, json)
                             : Fail("volume " + std::to_string(volume.Number) +
                                    " of the run is missing or another run's: " + EscapeControls(volume.Path.string()));
        if (CancelRequested()) return ExitCancelled();
        // Only failures are stored, so a later good volume cannot hide an earlier bad one:
        // success, failure, success ends as failure.
        if (listed != kSuccess) status = listed;
    }
    return status;
}

// The switch has no default, so a compiler can warn when a new VersionChange value is not handled.
// Same leaves the switch for the return at the end.
const char* ChangeWord(VersionChange change) {
    switch (change) {
        case VersionChange::Newest:
            return "newest";
        case VersionChange::Differs:
            return "changed";
        case VersionChange::Same:
            break;
    }
    return "same";
}

std::string VersionLine(const TFileVersion& version, const std::string& name, bool json) {
    // The archive's time is a Unix time and the file's a file time; converting the first lets both
    // go through the same formatting.
    const std::string archived = IsoLocalTime(FileTimeFromUnix(version.Time, 0));
    const std::string modified = IsoLocalTime(version.File.Times.LastWrite);
    // An archive name that does not convert is shown in its own bytes, so the version keeps its
    // line.
    const std::string archive = SjisToUtf8(version.Archive).value_or(version.Archive);
    if (json) {
        const std::string hash = version.File.Hash ? ",\"xxh128\":" + JsonString(HashText(*version.File.Hash)) : "";
        return "{\"name\":" + JsonString(name) + ",\"archive\":" + JsonString(archive) +
               ",\"archived\":" + JsonString(archived) + ",\"size\":" + std::to_string(version.File.Size) +
               ",\"modified\":" + JsonString(modified) + ",\"change\":\"" + ChangeWord(version.Change) + "\"" + hash +
               "}";
    }
    return EscapeControls(archive) + '\t' + PlainTime(FileTimeFromUnix(version.Time, 0)) + '\t' +
           std::to_string(version.File.Size) + '\t' + PlainTime(version.File.Times.LastWrite) + '\t' +
           ChangeWord(version.Change) + '\t' + EscapeControls(name);
}

// Searches the archives of a set folder for matching files and prints one line per version.
// Finding nothing gives the failure status, so a script can test for a match without reading the
// output.
int FindCommand(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> operands;
    if (auto status = ParseOptions("find", args, {{"json", 0, nullptr, &json}}, operands)) return *status;
    if (operands.size() != 2) return Usage("find", "find takes a set folder and a path or mask");
    const auto setFolder = ToSjis(operands[0]);
    const auto wanted = ToSjis(operands[1]);
    if (!setFolder || !wanted) return kFailure;
    if (wanted->empty()) return Usage("find", "find needs a path or mask");
    std::vector<std::string> unreadable;
    // The search calls the first function with archive names to choose files and the second to
    // learn whether to stop. Archives it could not read to the end are collected in unreadable.
    const std::vector<TFileVersion> versions = FindVersions(
        *setFolder, [&](const std::string& name) { return MatchPathOrMaskList(name, *wanted); },
        [] { return CancelRequested(); }, &unreadable);
    // Comes before any output, so a search that was cut short does not print a partial list that
    // looks complete.
    if (CancelRequested()) return ExitCancelled();
    // These warnings go to stderr, which keeps stdout to version lines, and they leave the exit
    // status alone.
    for (const std::string& archive : unreadable)
        std::cerr << "sorvane-cli: " << ForTerminal(archive, "")
                  << ": damaged; only the files before the damage are listed\n";
    for (const TFileVersion& version : versions) {
        // A name without a native form is shown escaped, never left out.
        const std::string name = NativeName(version.File.Name).value_or(ForTerminal(version.File.Name, ""));
        std::cout << VersionLine(version, name, json) << '\n';
    }
    return versions.empty() ? kFailure : kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("", "a command is needed");
    // A copy, not a reference: the erase below moves the next argument into the first place.
    const std::string command = args[0];
    args.erase(args.begin());
    // Must come before the dispatch, because the commands poll CancelRequested while they work.
    InstallCancelHandler();
    if (command == "backup") return BackupCommand(args);
    if (command == "backup-all") return BackupAllCommand(args);
    if (command == "sets") return SetsCommand(args);
    if (command == "restore") return RestoreCommand(args);
    if (command == "list") return ListCommand(args);
    if (command == "verify") return VerifyCommand(args);
    if (command == "find") return FindCommand(args);
    // Matched only as the first word; after a command name, such an argument goes to that command
    // with the rest.
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << FullHelp();
        return kSuccess;
    }
    if (command == "--version") {
        std::cout << VersionText();
        return kSuccess;
    }
    return Usage("", "unknown command " + EscapeControls(command));
}
