#include "cli/CliArguments.h"

#include <getopt.h>

#include <iostream>

#include "util/Encoding.h"

const char* const kUsageText =
    "usage:\n"
    "  sorvane-cli backup --source DIR --dest DIR [--include MASKS] [--exclude MASKS]\n"
    "                     [--compress 0..4] [--keep-days N]\n"
    "  sorvane-cli backup --set NAME [--config FILE]\n"
    "  sorvane-cli backup-all [--config FILE]\n"
    "  sorvane-cli sets [--config FILE]\n"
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
    "         With --set, the values come from the window's history set NAME.\n"
    "backup-all  backs up every history set in turn, in the order of their names;\n"
    "         a set that fails is named and the next one runs.\n"
    "sets     one line per history set: name, destination, source, include masks,\n"
    "         exclude masks, age limit in days, compression type (tab-separated);\n"
    "         a stored type other than 0 to 4 counts as 0 (stored), as for backup.\n"
    "restore  recreates the files of ARCHIVE below DIR (DIR is made when missing);\n"
    "         --only restores just the files whose name matches the masks.\n"
    "list     one line per file: method, size, stored length, last-write time, name\n"
    "         (tab-separated).\n"
    "verify   reads every record; exit status 0 when the archive is whole.\n"
    "\n"
    "The history sets are read from the window's settings file: FILE, else\n"
    "$SORVANE_CONFIG, else sorvane.cfg beside the program (when it is there or the\n"
    "folder is writable), else $XDG_CONFIG_HOME/sorvane/sorvane.cfg. The command line\n"
    "never writes that file: the window saves all its settings when it closes and\n"
    "would overwrite changes made meanwhile, so make and change sets in the window.\n"
    "\n"
    "A file that cannot be opened is tried for a minute; then a terminal is asked\n"
    "whether to try again, and a run without a terminal answers No.\n"
    "Exit status: 0 success, 1 failure (of any set), 2 usage error or unknown set.\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "sorvane-cli: " << problem << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

int Fail(const std::string& message) {
    std::cerr << "sorvane-cli: " << message << "\n";
    return kFailure;
}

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
