/*
 * Derives the cache path from environment variables read anew on each call, without touching the
 * disk.
 */
#include "platform/CachePlace.h"

#include <cstdlib>

std::filesystem::path UserCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "sorvane";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".cache" / "sorvane";
}
