// The names of a run's volumes: a run that takes more than one archive names
// its first as a run of one would ("261218 120000.bck") and each later one
// after it with its number ("261218 120000_2.bck", "_3", ...). The names are
// only where to look; the trailers (ChecksumTrailer.h) say what each file is.
// Names here are native (UTF-8), where a '_' is never part of another
// character; a Shift-JIS name is converted first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The file name of volume `number` (2 or more) of the run whose first volume
// is `firstFileName` ("X.bck" gives "X_2.bck"); the first's own for 1.
std::string VolumeFileName(std::string_view firstFileName, uint32_t number);

struct TVolumeName {
    std::string FirstFileName;  // "X.bck"
    uint32_t Number = 0;        // 2 or more
};

// For a name as VolumeFileName gives for a number of 2 or more ("X_2.bck":
// digits without a leading zero, ".bck"), the first volume's name and the
// number; none for any other name.
std::optional<TVolumeName> SplitVolumeFileName(std::string_view fileName);
