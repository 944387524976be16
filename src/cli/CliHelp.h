// The help of sorvane-cli: one text per command, and the whole text of
// --help, which is also the source of the manual page (help2man), so it is
// the complete description of commands, options and exit statuses.
#pragma once

#include <string>

// The help of one command; the whole help for an unknown one.
std::string CommandHelp(const std::string& command);
std::string FullHelp();
std::string VersionText();
