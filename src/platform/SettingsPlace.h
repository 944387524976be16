// Where the settings file lives. An installed program folder is shared and
// often writable by accident (~/.local/bin, a build tree), so it holds the
// settings only when the user put sorvane.cfg there on purpose: a portable
// copy. Everyone else gets the per-user configuration directory.
#pragma once

#include <filesystem>

// programDir/sorvane.cfg when that file exists, else
// $XDG_CONFIG_HOME/sorvane/sorvane.cfg with ~/.config standing in for an unset
// (or relative, hence invalid) XDG_CONFIG_HOME.
std::filesystem::path SettingsFilePath(const std::filesystem::path& programDir);

// The settings file of the window and the command line alike: $SORVANE_CONFIG
// when it is set and not empty, else SettingsFilePath of this program's folder.
std::filesystem::path ChosenSettingsFile();
