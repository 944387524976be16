/*
 * Holds the help texts of the command line as constants and joins them into three results: the
 * full help, the help of one command, and the version line. The command table feeds both the
 * summary list and the detailed sections, so a command is described in one place. The functions
 * return strings and print nothing; ParseOptions, for instance, writes CommandHelp to standard
 * output when it meets -h or --help. Line breaks and indents are part of the constants, because
 * nothing here wraps or aligns text apart from the summary list.
 */
#include "cli/CliHelp.h"

#include <array>

namespace {

// One command's help in four parts, used in different combinations: the full help takes all of
// them, the help of a single command leaves out Summary and prints Usage under its own heading.
// All four must point to text, since the joining code appends them without a null check.
struct TCommandText {
    // Compared exactly, including case, with the command given to CommandHelp, and padded to a
    // column in FullHelp.
    const char* Name;
    // A single line without a final line break; FullHelp adds one after it.
    const char* Summary;
    // One or more complete call lines, each indented by two spaces and ended by a line break;
    // backup has two, one for each way to name its source.
    const char* Usage;
    // Ends with its own line break, so the single "\n" that the joining code puts after it makes a
    // blank line.
    const char* Text;
};

// Stands only in the full help, between the usage lines and the list of commands, and brings its
// own final line break.
const char* const kIntro =
    "Back up source folders into dated archives, and restore, list and verify those\n"
    "archives: the command line of SORVANE, for scripts, cron jobs and systemd timers.\n"
    "Each run is the window's own run; the history sets are those of the window.\n";

// The order here is the order of both the summary list and the sections in the full help. The size
// is written out and must match the entries: with a larger number the array would end in entries
// whose pointers are null, and building a string from a null Name is undefined; with a smaller one
// it would not compile. The texts repeat option names, defaults and limits that are set in the
// commands' own code, so a change there needs the same change here. A doubled backslash prints as
// one: \\xNN reaches the reader as \xNN.
const std::array<TCommandText, 7> kCommands = {{
    {"backup", "back up one source folder, given by options or by a history set",
     "  sorvane-cli backup --source=DIR --dest=DIR [OPTION]...\n"
     "  sorvane-cli backup --set=NAME [--config=FILE] [OPTION]...\n",
     "Writes the files of the source folder that the masks select into\n"
     "DEST/<leaf name of SOURCE>/YYMMDD hhmmss.bck (a SOURCE ending in / writes\n"
     "straight into DEST), then deletes the old archives of that folder when asked.\n"
     "\n"
     "  --source=DIR         the folder to back up\n"
     "  --dest=DIR           the folder that holds the set folders\n"
     "  --include=MASKS      files to store, ';' or ',' between masks (default *.*)\n"
     "  --exclude=MASKS      files to leave out; a mask ending in / leaves out folders\n"
     "                       of that name: --exclude='*.obj;node_modules/;.git/'\n"
     "  --compress=N         0 stores (default); 1, 2, 3, 4 compress, searching harder\n"
     "                       in that order (3 is the window's choice)\n"
     "  --keep-days=N        after a complete run that stored files and passed over\n"
     "                       none, delete the archives of the set folder that are at\n"
     "                       least N days old; -1 (default) deletes nothing\n"
     "  --set=NAME           take source, destination, masks, compression and age\n"
     "                       limit from the window's history set NAME instead\n"
     "  --config=FILE        the settings file that holds the history sets\n"
     "  -n, --dry-run        list what would be stored (the 20 largest files, and\n"
     "                       which are new or changed since the newest archive),\n"
     "                       passed over, left out and deleted; write and delete\n"
     "                       nothing\n"
     "  --skip-unreadable    a file that cannot be opened, of 2 GiB or more, or whose\n"
     "                       name the archive cannot record, is reported and passed\n"
     "                       over instead of ending the run (exit status 3)\n"
     "  --verify             read the new archive back and check every file against\n"
     "                       its checksum before old archives are deleted; a file\n"
     "                       that does not match fails the run (exit status 1)\n"
     "  --reread             read every file; without it a file whose size, inode\n"
     "                       and times are those the last run stored is copied\n"
     "                       from the newest archive unopened (an index kept in\n"
     "                       $XDG_CACHE_HOME/sorvane)\n"
     "  --retry-seconds=N    try a file that cannot be opened for N seconds (default\n"
     "                       60) before asking whether to go on trying; a run\n"
     "                       without a terminal answers No\n"
     "  --volume-size=BYTES  continue in the next volume (\"YYMMDD hhmmss_2.bck\", _3,\n"
     "                       ...) before an archive passes BYTES (K, M or G for\n"
     "                       1024-fold; default and most 2G less one byte, the\n"
     "                       format's limit); restore, verify and list follow the\n"
     "                       volumes from the first\n"
     "  -q, --quiet          print nothing but errors\n"
     "  -v, --verbose        print the report line of every stored file as well\n"},
    {"backup-all", "back up every history set of the settings file in turn",
     "  sorvane-cli backup-all [--config=FILE] [OPTION]...\n",
     "Backs up every history set in turn, in the order of their names, each with its\n"
     "own age limit; a set that fails is named and the next one runs. Takes --config,\n"
     "--dry-run, --skip-unreadable, --verify, --reread, --retry-seconds,\n"
     "--volume-size, --quiet and --verbose as backup does. As in the window, a set\n"
     "whose stored compression is not 0 or 3 runs with the type the set before it\n"
     "left. The exit status is the\n"
     "worst of the sets': 1 before 3 before 0.\n"},
    {"sets", "list the history sets of the settings file", "  sorvane-cli sets [--config=FILE]\n",
     "Prints one line per history set: name, destination, source, include masks,\n"
     "exclude masks, age limit in days, compression type (tab-separated; a tab, line\n"
     "break or other control character in a value is written as \\xNN). The type is\n"
     "the one backup --set runs with: a set's 0 or 3, the window's two choices; for\n"
     "any other stored value the window keeps its choice, which on starting is the\n"
     "settings file's compression.\n"},
    {"restore", "recreate the files of an archive below a folder",
     "  sorvane-cli restore [--only=MASKS] [--overwrite] [-q|-v] ARCHIVE DIR\n",
     "Recreates the files of ARCHIVE below DIR (made when missing). A file of DIR\n"
     "that was written after the archive's copy of it is replaced only with\n"
     "--overwrite; without it, such files are named and nothing is restored.\n"
     "\n"
     "  --only=MASKS         restore just the files whose own name matches a mask,\n"
     "                       and those a path with / names: a file, or a folder with\n"
     "                       every file below it (--only='src/app/;*.h')\n"
     "  --overwrite          replace files of DIR that are newer than their copies\n"
     "  -q, --quiet          print nothing but errors\n"
     "  -v, --verbose        name every file restored\n"},
    {"list", "list the files of an archive", "  sorvane-cli list [--json] ARCHIVE\n",
     "Prints one line per file: method, size, stored length, last-write time, name\n"
     "(tab-separated; a tab, line break or other control character in a name is\n"
     "written as \\xNN).\n"
     "\n"
     "  --json               one JSON object a line instead, for scripts: name (UTF-8),\n"
     "                       size, stored, method, and created, accessed, modified as\n"
     "                       ISO 8601 local times with their offset, and xxh128,\n"
     "                       the file's checksum (32 hex digits), where there is one\n"},
    {"find", "list a file's versions in every archive of a set folder",
     "  sorvane-cli find [--json] SETFOLDER PATH_OR_MASK\n",
     "Prints one line per version of each file that PATH_OR_MASK names, newest\n"
     "first: the archive (its name without .bck), the archive's last-write time,\n"
     "size, last-write time, whether the content differs from the next newer\n"
     "version, name (tab-separated, as list writes them). PATH_OR_MASK takes what\n"
     "restore --only takes: a path with / between its parts names a file or a folder\n"
     "with every file below it (src/app/), anything else is a mask on the files' own\n"
     "names (main.cpp, *.h); ; or , between several. The change\n"
     "column says newest, changed or same: by checksum where both archives have one,\n"
     "elsewhere by size and last-write time. Archives that are damaged are named on\n"
     "stderr; what they hold before the damage is listed. The exit status is 1 when\n"
     "no archive holds such a file.\n"
     "\n"
     "  --json               one JSON object a line instead: name, archive, archived,\n"
     "                       size, modified, change, and xxh128 where there is one\n"},
    {"verify", "read an archive to its end and check its checksums", "  sorvane-cli verify [-q] ARCHIVE\n",
     "Reads every record of ARCHIVE and every packed stream to its end, writing\n"
     "nothing, and checks each file's content against the checksum the archive\n"
     "carries after its end byte (archives of this version on): a file that does not\n"
     "match is named and the exit status is 1, as for a damaged checksum trailer.\n"
     "An archive without checksums (older, or written elsewhere) is read as before:\n"
     "that proves its structure, not its content. A checksum detects damage, not\n"
     "tampering: who can rewrite the archive can rewrite its checksums.\n"
     "\n"
     "  -q, --quiet          print nothing but errors\n"},
}};

// Describes values that are defined elsewhere and must be changed together with them: 0 to 3 are
// kSuccess, kFailure, kUsage and kPassedOver of CliArguments.h, and the signal rows are
// CancelStatus, 128 plus the signal's number. SIGHUP is 1, SIGINT 2 and SIGTERM 15, which gives
// 129, 130 and 143. It closes the full help and is the only shared section that a single command's
// help repeats.
const char* const kExitStatus =
    "Exit status:\n"
    "  0    success\n"
    "  1    failure: an input error, or a file or archive that could not be read\n"
    "       or written (backup-all: any set failed); the reason is on stderr\n"
    "  2    usage error, no history set of that name, or a settings file that was\n"
    "       cut short (backup --set and backup-all run no set from it)\n"
    "  3    the backup completed, but files or folders were passed over (see\n"
    "       --skip-unreadable), or files changed length while they were read\n"
    "       (each is named on stderr); no old archive is deleted then\n"
    "  129  cancelled by SIGHUP\n"
    "  130  cancelled by SIGINT (Ctrl+C)\n"
    "  143  cancelled by SIGTERM; a cancelled backup leaves no archive. A signal\n"
    "       that comes once the archive is complete only keeps old archives\n"
    "       from being deleted, and the status is that of the run\n";

// The prefix it promises is the one that Usage and Fail write, so scripts may search for it. This
// section appears only in the full help, not in the help of one command.
const char* const kOutput =
    "Output:\n"
    "  The command line's own messages are English and start with 'sorvane-cli:'; the\n"
    "  report and status texts of a run are the window's (Japanese), in UTF-8, with /\n"
    "  between the parts of names. Errors go to stderr, everything else to stdout.\n"
    "  On a terminal a progress line on stderr shows files, bytes and the percentage\n"
    "  of the whole run.\n";

// Also confined to the full help, though backup, backup-all and sets all name --config in their
// own texts. The places are listed in order of precedence: each "else" applies only when the one
// before it gives no file.
const char* const kFiles =
    "Files:\n"
    "  The history sets are read from the window's settings file: FILE of --config,\n"
    "  else $SORVANE_CONFIG, else sorvane.cfg beside the program when it is already\n"
    "  there (a portable copy), else $XDG_CONFIG_HOME/sorvane/sorvane.cfg. The command\n"
    "  line never writes that file: make and change sets in the window. A settings\n"
    "  file that cannot be read completely is reported on stderr. One that ends\n"
    "  inside an element or a quoted text was cut short: its last set may hold\n"
    "  defaults for what was lost (an age limit of 3 days deletes archives), so\n"
    "  backup --set and backup-all name the file and exit 2; sets lists it with a\n"
    "  warning.\n";

// Builds a block such as "sets:", the usage line, a blank line and the text. Usage already ends
// its last line, so the "\n" after it is what makes the blank line. The first operand has to be a
// std::string, because two char pointers cannot be added.
std::string CommandSection(const TCommandText& command) {
    return std::string(command.Name) + ":\n" + command.Usage + "\n" + command.Text;
}

}  // namespace

// Puts the general parts around two passes over the table: a short list first, then a section for
// each command. A command added to the table shows up in both without a change here.
std::string FullHelp() {
    std::string text =
        "Usage: sorvane-cli COMMAND [OPTION]... [ARGUMENT]...\n"
        "  or:  sorvane-cli --help | --version\n";
    text += kIntro;
    text += "\nCommands:\n";
    for (const TCommandText& command : kCommands) {
        std::string name = command.Name;
        // Pads the name to 13 characters, so the summaries start in one column: "backup-all" has
        // 10 and gets 3 spaces, "sets" has 4 and gets 9. A name may have 12 characters at most to
        // keep a gap; past 13 the unsigned subtraction would wrap round to a huge count and the
        // string constructor would throw.
        text += "  " + name + std::string(13 - name.size(), ' ') + command.Summary + "\n";
    }
    text += "Each command also takes -h, --help for its own help; \"--\" ends the options.\n";
    // The "\n" in front separates the sections by a blank line, as the text before each one ends
    // with a line break.
    for (const TCommandText& command : kCommands) text += "\n" + CommandSection(command);
    // The same separation goes between the closing sections; the last one ends the help with its
    // own line break.
    return text + "\n" + kOutput + "\n" + kFiles + "\n" + kExitStatus;
}

// Looks the name up in the table from front to back. A match gives the usage, the text and the
// exit statuses, without the command's name as a heading, unlike the sections of the full help.
std::string CommandHelp(const std::string& command) {
    // This comparison is between a std::string and a char pointer, so it compares the characters,
    // not the addresses.
    for (const TCommandText& known : kCommands)
        if (command == known.Name)
            return std::string("Usage:\n") + known.Usage + "\n" + known.Text + "\n" + kExitStatus;
    // An empty or unknown name falls through to here, so the caller gets a usable text in any case
    // and needs no check of its own.
    return FullHelp();
}

// The three parts are joined while compiling, which works only as long as SORVANE_VERSION is
// defined as a quoted string literal. The line break is included, so a caller can print the result
// as it is.
std::string VersionText() { return "sorvane-cli (SORVANE) " SORVANE_VERSION "\n"; }
