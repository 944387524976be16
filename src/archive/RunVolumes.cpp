#include "archive/RunVolumes.h"

#include <map>
#include <optional>
#include <system_error>

#include "archive/ChecksumTrailer.h"
#include "archive/FileStream.h"
#include "archive/VolumeNames.h"

namespace fs = std::filesystem;

namespace {

std::optional<TTrailer> TrailerOf(const fs::path& path) {
    std::unique_ptr<TByteSource> source = OpenArchiveFile(path);
    if (!source) return std::nullopt;
    return ReadTrailer(*source);
}

// The regular files of the folder named as later volumes of `firstName`, by number.
std::map<uint32_t, fs::path> NamedVolumes(const fs::path& folder, const std::string& firstName) {
    std::map<uint32_t, fs::path> named;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto split = SplitVolumeFileName(it->path().filename().native());
        if (!split || split->FirstFileName != firstName) continue;
        std::error_code kind;
        if (fs::is_regular_file(it->symlink_status(kind))) named.emplace(split->Number, it->path());
    }
    return named;
}

TRunVolume::State StateOf(const fs::path& path, uint32_t number, const TContentHash& firstSeal, bool& last) {
    const std::optional<TTrailer> trailer = TrailerOf(path);
    // Without a trailer of ours nothing proves the file the run's: it may be
    // anyone's archive under that name, and is never taken for a volume.
    if (!trailer || trailer->Status == TrailerStatus::Absent) return TRunVolume::State::Foreign;
    if (trailer->Status != TrailerStatus::Valid) return TRunVolume::State::Damaged;
    if (!trailer->Volume || trailer->Volume->Number != number || trailer->Volume->FirstSeal != firstSeal)
        return TRunVolume::State::Foreign;
    last = trailer->Volume->Last;
    return TRunVolume::State::Present;
}

}  // namespace

TRunVolumes FindRunVolumes(const fs::path& firstVolume) {
    TRunVolumes run;
    run.Volumes.push_back({1, firstVolume, TRunVolume::State::Present});
    const std::optional<TTrailer> first = TrailerOf(firstVolume);
    if (!first || first->Status != TrailerStatus::Valid || !first->Volume || first->Volume->Number != 1) return run;
    run.Split = true;
    if (first->Volume->Last) return run;
    const std::map<uint32_t, fs::path> named = NamedVolumes(firstVolume.parent_path(), firstVolume.filename().native());
    const uint32_t highest = named.empty() ? 1 : named.rbegin()->first;
    const std::string firstName = firstVolume.filename().native();
    run.Complete = false;
    bool complete = true;
    for (uint32_t number = 2; number <= highest; ++number) {
        const auto found = named.find(number);
        if (found == named.end()) {
            run.Volumes.push_back(
                {number, firstVolume.parent_path() / VolumeFileName(firstName, number), TRunVolume::State::Missing});
            complete = false;
            continue;
        }
        bool last = false;
        const TRunVolume::State state = StateOf(found->second, number, first->Seal, last);
        run.Volumes.push_back({number, found->second, state});
        complete = complete && state == TRunVolume::State::Present;
        if (last) {
            run.Complete = complete;
            return run;
        }
    }
    run.Volumes.push_back(
        {highest + 1, firstVolume.parent_path() / VolumeFileName(firstName, highest + 1), TRunVolume::State::Missing});
    return run;
}

bool Readable(const TRunVolume& volume) {
    return volume.What == TRunVolume::State::Present || volume.What == TRunVolume::State::Damaged;
}

int64_t RunBytes(const TRunVolumes& run) {
    int64_t bytes = 0;
    for (const TRunVolume& volume : run.Volumes) {
        std::error_code error;
        const auto size = Readable(volume) ? fs::file_size(volume.Path, error) : 0;
        if (!error) bytes += static_cast<int64_t>(size);
    }
    return bytes;
}
