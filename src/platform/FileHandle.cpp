#include "platform/FileHandle.h"

bool GetFileTimes(const std::filesystem::path& path, TFileTimes& times) {
    std::optional<TFileTimes> read = OpenForReading(path).Times();
    if (read) times = *read;
    return read.has_value();
}

bool SetFileTimes(const std::filesystem::path& path, const TFileTimes& times) {
    return OpenForReading(path).SetTimes(times);
}
