// Where the settings file lives: beside the program for a portable copy (the
// file is already there or the directory is writable), otherwise in the
// user's configuration directory.
#pragma once

#include <filesystem>

// programDir/sorvane.cfg, or $XDG_CONFIG_HOME/sorvane/sorvane.cfg with
// ~/.config standing in for an unset XDG_CONFIG_HOME.
std::filesystem::path SettingsFilePath(const std::filesystem::path& programDir);
