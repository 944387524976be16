// Whether files can be made in a folder, with the system's reason when not,
// so a run that cannot write its archive says why before it starts.
#pragma once

#include <filesystem>
#include <system_error>

struct TFolderProblem {
    std::filesystem::path Path;  // the folder, or the existing path on its way that is in the way
    std::error_code Error;       // none when files can be made in the folder
};

// Looks at the folder or, when it is missing, at the nearest existing path
// above it (the one that would have to hold it): not a directory, or no
// permission to create entries there, is the problem. Changes nothing.
TFolderProblem FolderWriteProblem(const std::filesystem::path& folder);
