// Where the program keeps what it can always rebuild (the file index of each
// set folder): the per-user cache directory, readable by its owner only.
#pragma once

#include <filesystem>

// $XDG_CACHE_HOME/sorvane, with ~/.cache standing in for an unset (or
// relative, hence invalid) XDG_CACHE_HOME. The folder may not exist yet.
std::filesystem::path UserCacheFolder();
