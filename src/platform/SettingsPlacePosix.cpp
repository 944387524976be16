/*
 * Tries SORVANE_CONFIG, then a file beside the program, then the per-user directory; only paths
 * are built, so the chosen file may not exist.
 */
#include "platform/SettingsPlace.h"

#include <cstdlib>

#include "platform/ProgramDirectory.h"

namespace {

constexpr const char* kFileName = "sorvane.cfg";

std::filesystem::path UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config";
}

}  // namespace

std::filesystem::path SettingsFilePath(const std::filesystem::path& programDir) {
    const std::filesystem::path beside = programDir / kFileName;
    // With an error code, a failed look does not throw and counts as no file there.
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside;
    return UserConfigDir() / "sorvane" / kFileName;
}

std::filesystem::path ChosenSettingsFile() {
    const char* named = std::getenv("SORVANE_CONFIG");
    if (named && *named) return named;
    // When the program's folder is unknown, the working directory is searched instead.
    return SettingsFilePath(ProgramDirectory().value_or("."));
}
