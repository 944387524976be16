// A file's times by path, for tests that set them up or check them.
#pragma once

#include <filesystem>

#include "platform/FileHandle.h"

inline bool GetFileTimes(const std::filesystem::path& path, TFileTimes& times) {
    auto read = OpenForReading(path).Times();
    if (read) times = *read;
    return read.has_value();
}

inline bool SetFileTimes(const std::filesystem::path& path, const TFileTimes& times) {
    return OpenForReading(path).SetTimes(times);
}
