#include "run/ArchiveList.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "archive/RunVolumes.h"
#include "archive/VolumeNames.h"
#include "platform/DirectoryListing.h"
#include "platform/Rename.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

// The base name of a listed archive, or none for anything else in the folder.
std::optional<std::string> ArchiveBaseName(const TDirectoryEntry& entry) {
    const std::string_view name = entry.Name;
    if (entry.Kind != EntryKind::File || entry.IsLink || name.front() == '.') return std::nullopt;
    if (!name.ends_with(kArchiveExtension)) return std::nullopt;
    return SjisPath(std::string(name.substr(0, name.size() - kArchiveExtension.size())));
}

std::optional<fs::path> ArchivePath(const std::string& setFolder, const std::string& name) {
    return NativePath(MakeArchivePath(setFolder, name));
}

// What the chooser tells of the run `found` (FindRunVolumes of its first);
// the native names of the later volumes it shows under it go into `shownUnder`.
void DescribeRun(const TRunVolumes& found, TArchiveRun& run, std::set<std::string>& shownUnder) {
    // Without a volume marked last the search ends on the one that should have followed.
    run.LastFound = found.Volumes.back().What != TRunVolume::State::Missing;
    const std::size_t known = found.Volumes.size() - (run.LastFound ? 0 : 1);
    run.Volumes = static_cast<uint32_t>(known);
    for (std::size_t i = 1; i < known; ++i) {
        const TRunVolume& volume = found.Volumes[i];
        switch (volume.What) {
            case TRunVolume::State::Damaged:
                run.Damaged.push_back(volume.Number);
                [[fallthrough]];
            case TRunVolume::State::Present:
                shownUnder.insert(volume.Path.filename().native());
                break;
            case TRunVolume::State::Missing:
            case TRunVolume::State::Foreign:
                run.Missing.push_back(volume.Number);
                break;
        }
    }
}

}  // namespace

std::vector<std::string> ListArchiveNames(const std::string& setFolder) {
    std::vector<std::string> names;
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (!folder) return names;
    const auto entries = ListDirectory(*folder);
    if (!entries) return names;
    for (const TDirectoryEntry& entry : *entries) {
        if (auto base = ArchiveBaseName(entry)) names.push_back(std::move(*base));
    }
    // The listing's order folds ASCII case; the chooser shows plain byte order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TArchiveRun> ListArchives(const std::string& setFolder) {
    std::vector<TArchiveRun> runs;
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (!folder) return runs;
    const auto entries = ListDirectory(*folder);
    if (!entries) return runs;
    const std::set<std::string> withLater = FirstsNamedByLaterVolumes(*entries);
    std::set<std::string> shownUnderTheirRun;
    std::vector<std::pair<std::string, TArchiveRun>> listed;  // by native name
    for (const TDirectoryEntry& entry : *entries) {
        std::optional<std::string> base = ArchiveBaseName(entry);
        if (!base) continue;
        TArchiveRun run;
        run.Name = std::move(*base);
        if (withLater.contains(entry.Name)) DescribeRun(FindRunVolumes(*folder / entry.Name), run, shownUnderTheirRun);
        listed.emplace_back(entry.Name, std::move(run));
    }
    for (auto& [name, run] : listed)
        if (!shownUnderTheirRun.contains(name)) runs.push_back(std::move(run));
    std::sort(runs.begin(), runs.end(), [](const TArchiveRun& a, const TArchiveRun& b) { return a.Name < b.Name; });
    return runs;
}

std::string NewestDatedArchive(const std::string& setFolder) {
    const std::vector<std::string> names = ListArchiveNames(setFolder);
    // Date names sort by date within their century, which is all they tell;
    // a later volume's name ("_2") is no date name.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        if (IsArchiveDateName(*name)) return *name;
    return {};
}

bool DeleteArchive(const std::string& setFolder, const std::string& name) {
    const std::optional<fs::path> path = ArchivePath(setFolder, name);
    return path && DeleteRunVolumes(*path, LaterVolumes(*path));
}

bool RenameArchive(const std::string& setFolder, const std::string& oldName, const std::string& newName) {
    // '/' is never the second byte of a Shift-JIS character, so a plain search finds every separator.
    if (newName.empty() || newName.find('/') != std::string::npos) return false;
    const std::optional<fs::path> from = ArchivePath(setFolder, oldName);
    const std::optional<fs::path> to = ArchivePath(setFolder, newName);
    if (!from || !to) return false;
    std::vector<TRunVolume> volumes = LaterVolumes(*from);
    volumes.insert(volumes.begin(), TRunVolume{1, *from});
    // The rename that never replaces is what refuses a taken name; one met on
    // the way puts back the volumes already renamed, so a run never ends up
    // under two names.
    std::vector<std::pair<fs::path, fs::path>> renamed;
    for (const TRunVolume& volume : volumes) {
        fs::path target = to->parent_path() / VolumeFileName(to->filename().native(), volume.Number);
        if (RenameNoReplace(volume.Path, target) != RenameResult::Renamed) {
            for (auto done = renamed.rbegin(); done != renamed.rend(); ++done)
                RenameNoReplace(done->second, done->first);
            return false;
        }
        renamed.emplace_back(volume.Path, std::move(target));
    }
    return true;
}
