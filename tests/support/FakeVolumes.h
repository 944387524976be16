// Runs of several volumes as the search for a run's volumes reads them: each
// volume a body and a trailer with its volume mark, the first's seal named by
// the later ones. Nothing else of an archive is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ScratchDir.h"
#include "archive/ChecksumTrailer.h"
#include "archive/VolumeNames.h"

// Writes volumes 1 to `count` of a run whose first volume is `first`
// ("X.bck"), the last marked last; each body starts with its own file name, so a
// test can tell which file is where. Runs of another `tag` seal apart.
inline void WriteFakeRun(const std::filesystem::path& first, uint32_t count, uint64_t tag = 1) {
    // Long enough for the record the first volume's trailer names.
    const auto body = [](const std::filesystem::path& path) {
        return path.filename().string() + std::string(100, '\0');
    };
    const TVolumeMark firstMark{1, count == 1, {}};
    const std::string firstTrailer = EncodeTrailer({{0, {tag, tag}, {tag, tag}}}, &firstMark);
    WriteFile(first, body(first) + firstTrailer);
    for (uint32_t number = 2; number <= count; ++number) {
        const TVolumeMark mark{number, number == count, TrailerSeal(firstTrailer)};
        const std::filesystem::path path = first.parent_path() / VolumeFileName(first.filename().native(), number);
        WriteFile(path, body(path) + EncodeTrailer({}, &mark));
    }
}

// Damages the trailer of a volume written so: a bit of the hash that ends it
// flips, so the trailer no longer proves itself while its mark still claims
// the volume for its run.
inline void DamageTrailer(const std::filesystem::path& volume) {
    std::string bytes = ReadFile(volume);
    bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 1);
    WriteFile(volume, bytes);
}
