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

// What a file under the name of volume `number` is to the run whose first
// volume has `firstSeal`. Only a mark of that number and seal makes it the
// run's: whole, or damaged where its trailer claims it unproven. Anything
// else (no trailer, another run's, a plain archive) is nobody's volume.
TRunVolume::State StateOf(const std::optional<TTrailer>& trailer, uint32_t number, const TContentHash& firstSeal) {
    if (!trailer || !trailer->Volume || trailer->Volume->Number != number || trailer->Volume->FirstSeal != firstSeal)
        return TRunVolume::State::Foreign;
    return trailer->Status == TrailerStatus::Valid ? TRunVolume::State::Present : TRunVolume::State::Damaged;
}

}  // namespace

TRunVolumes FindRunVolumes(const fs::path& firstVolume) {
    TRunVolumes run;
    run.Volumes.push_back({1, firstVolume, TRunVolume::State::Present});
    // Most archives are runs of one: their trailers are read whole by whoever reads them, not here too.
    std::unique_ptr<TByteSource> source = OpenArchiveFile(firstVolume);
    if (!source || !ClaimsVolume(*source)) return run;
    const TTrailer first = ReadTrailer(*source);
    // A damaged first trailer still tells its run by the mark and seal it claims.
    if (!first.Volume || first.Volume->Number != 1 || first.Status == TrailerStatus::Absent) return run;
    run.Split = true;
    const bool firstWhole = first.Status == TrailerStatus::Valid;
    if (!firstWhole) run.Volumes[0].What = TRunVolume::State::Damaged;
    if (first.Volume->Last) {
        run.Complete = firstWhole;
        return run;
    }
    const std::string firstName = firstVolume.filename().native();
    const fs::path folder = firstVolume.parent_path();
    // Each named file told first: only the run's own volumes say how far the run goes.
    std::map<uint32_t, std::pair<fs::path, TRunVolume::State>> named;
    uint32_t highest = 1;
    std::optional<uint32_t> last;
    for (auto& [number, path] : NamedVolumes(folder, firstName)) {
        const std::optional<TTrailer> trailer = TrailerOf(path);
        const TRunVolume::State state = StateOf(trailer, number, first.Seal);
        named.emplace(number, std::make_pair(path, state));
        if (state == TRunVolume::State::Foreign) continue;
        highest = std::max(highest, number);
        if (trailer->Volume->Last && !last) last = number;
    }
    const uint32_t through = last ? *last : highest;
    bool complete = firstWhole;
    for (uint32_t number = 2; number <= through; ++number) {
        const auto found = named.find(number);
        if (found == named.end()) {
            run.Volumes.push_back({number, folder / VolumeFileName(firstName, number), TRunVolume::State::Missing});
            complete = false;
            continue;
        }
        run.Volumes.push_back({number, found->second.first, found->second.second});
        complete = complete && found->second.second == TRunVolume::State::Present;
    }
    if (last) {
        run.Complete = complete;
        return run;
    }
    run.Complete = false;
    // The volume that should follow the highest of the run's, where a number can still name it.
    if (through < UINT32_MAX)
        run.Volumes.push_back(
            {through + 1, folder / VolumeFileName(firstName, through + 1), TRunVolume::State::Missing});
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
