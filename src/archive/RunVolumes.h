// The volumes of one run, from its first volume's path: the files of the same
// folder named as its later volumes (VolumeNames.h), each told by its
// trailer. Names only say where to look: a file of a volume's name belongs to
// the run only when its trailer carries that number and the first volume's
// seal, so a volume of another run or of an earlier attempt is found, and
// the run is complete only when the volume marked last is there with none
// missing before it. A volume whose damaged trailer still claims it, by
// number and first seal, counts as the run's damaged volume (its records can
// be read); any other file under a volume's name (no trailer, a plain
// archive, another run's) is nobody's volume, so no list hides it, no
// deletion of the run takes it, and it never makes the run look longer. A
// first volume whose trailer is damaged still finds its run by what it
// claims, so a flipped bit never turns a run of several into one of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct TRunVolume {
    enum class State {
        Present,  // its trailer says it is this volume of this run
        Damaged,  // a file of its name whose damaged trailer still claims to be this volume
        Missing,  // no file of its name
        Foreign,  // a file of its name that another run wrote, of another number, or without a trailer
    };
    uint32_t Number = 1;
    std::filesystem::path Path;
    State What = State::Present;
};

struct TRunVolumes {
    // In order of number, 1 first; a run of one archive has just it. Through
    // the volume marked last when there is one; else through the highest
    // number found, with one Missing entry after it for the volume that
    // should follow.
    std::vector<TRunVolume> Volumes;
    // The last volume was found and every volume before it is present.
    bool Complete = true;
    // The first volume's trailer says it is one of several.
    bool Split = false;
};

// An archive without a volume mark, or that cannot be read, is a run of one.
TRunVolumes FindRunVolumes(const std::filesystem::path& firstVolume);

// Whether a volume's file can be read as the run's (present, or damaged and
// so readable up to its damage).
bool Readable(const TRunVolume& volume);

// The bytes of the run's volume files that are there.
int64_t RunBytes(const TRunVolumes& run);
