// The backup commands of sorvane-cli: one run from values given as options
// or from a history set of the window's settings file, every set in turn,
// and the list of the sets. The runs are the window's own (run/BackupRun.h);
// the settings file is only read, never written.
#pragma once

#include <string>
#include <vector>

// backup --source DIR --dest DIR [...] | backup --set NAME [--config FILE]
int BackupCommand(const std::vector<std::string>& args);
// backup-all [--config FILE] [...]
int BackupAllCommand(const std::vector<std::string>& args);
// sets [--config FILE]
int SetsCommand(const std::vector<std::string>& args);
