/*
 * Reads a whole file in 64 KiB pieces through TFileHandle until Read returns 0; a failed read
 * drops what was gathered so far.
 */
#include "platform/FileHandle.h"

TWholeFile ReadWholeFile(const std::filesystem::path& path) {
    TFileHandle file = OpenForReading(path);
    if (!file.IsOpen()) return {};
    TWholeFile whole{WholeFileStatus::Read, {}};
    char buffer[65536];
    for (;;) {
        int64_t got = file.Read(buffer, sizeof buffer);
        if (got < 0) return {WholeFileStatus::ReadFailed, {}};
        if (got == 0) return whole;
        whole.Bytes.append(buffer, static_cast<std::size_t>(got));
    }
}
