#include "archive/ReplacedFiles.h"

#include "archive/RunVolumes.h"

#include <algorithm>

#include "archive/FileStream.h"
#include "archive/RecordFeed.h"
#include "platform/DirectoryListing.h"

namespace {

// The folders of the last record looked at stay open: the records of one
// folder follow each other. So does a folder found missing: the files below
// it are not there either.
class TTargetLook {
public:
    explicit TTargetLook(const std::filesystem::path& root) : root_(TDirectoryHandle::Open(root)) {}

    // A target that is not there yet, or holds nothing, holds nothing to replace.
    bool HoldsAnything() const {
        if (!root_.IsOpen()) return false;
        const auto entries = root_.List();
        return !entries || !entries->empty();
    }

    std::optional<TFileFacts> ExistingFile(const std::vector<std::string>& components) {
        const std::size_t depth = components.size() - 1;
        std::size_t kept = 0;
        while (kept < std::min(depth, openPath_.size()) && openPath_[kept] == components[kept]) ++kept;
        // The folders open so far lead to the missing one, which the file lies below.
        if (missingBelow_ && kept == openPath_.size() && kept < depth && components[kept] == missing_)
            return std::nullopt;
        openPath_.resize(kept);
        folders_.resize(kept);
        missingBelow_ = false;
        for (std::size_t level = kept; level < depth; ++level) {
            const TDirectoryHandle& parent = level == 0 ? root_ : folders_.back();
            TDirectoryHandle folder = parent.OpenDirectory(components[level]);
            if (!folder.IsOpen()) {
                missingBelow_ = true;
                missing_ = components[level];
                return std::nullopt;
            }
            openPath_.push_back(components[level]);
            folders_.push_back(std::move(folder));
        }
        const TDirectoryHandle& folder = depth == 0 ? root_ : folders_.back();
        return folder.FileFacts(components.back());
    }

private:
    TDirectoryHandle root_;
    std::vector<std::string> openPath_;
    std::vector<TDirectoryHandle> folders_;
    // A folder that could not be opened in the last folder of openPath_.
    bool missingBelow_ = false;
    std::string missing_;
};

// The name as the target's own folders spell it; '/' is never the second byte of a character.
std::string TargetName(const TNameParts& parts) {
    std::string name;
    for (const std::string& part : parts.Sjis) name += (name.empty() ? "" : "/") + part;
    return name;
}

}  // namespace

std::optional<std::vector<TReplacedFile>> FindReplacedFiles(TByteSource& archive, const std::filesystem::path& target,
                                                            const TRecordChoice& choice) {
    TArchiveReader reader;
    if (!reader.Open(archive)) return std::nullopt;
    std::vector<TReplacedFile> replaced;
    TTargetLook look(target);
    if (!look.HoldsAnything()) return replaced;
    TArchiveFeed feed(reader, choice);
    for (;;) {
        TFeedItem item;
        feed.Next(item);
        if (item.Status == FeedStatus::Lost) continue;
        if (item.Status != FeedStatus::File) break;
        const TArchiveRecord& record = item.Record;
        auto facts = look.ExistingFile(item.Parts.Native);
        if (facts && (facts->Size != record.Size || facts->Times.LastWrite != record.Times.LastWrite))
            replaced.push_back(
                {TargetName(item.Parts), facts->Size, facts->Times.LastWrite, record.Size, record.Times.LastWrite});
        if (!feed.SkipRest()) break;
    }
    std::stable_sort(replaced.begin(), replaced.end(),
                     [](const TReplacedFile& a, const TReplacedFile& b) { return a.LastWrite > b.LastWrite; });
    return replaced;
}

std::optional<std::vector<TReplacedFile>> FindReplacedFiles(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            const TRecordChoice& choice) {
    std::vector<TReplacedFile> replaced;
    for (const TRunVolume& volume : FindRunVolumes(archive).Volumes) {
        auto source = Readable(volume) ? OpenArchiveFile(volume.Path) : nullptr;
        std::optional<std::vector<TReplacedFile>> found =
            source ? FindReplacedFiles(*source, target, choice) : std::nullopt;
        // The first volume stands for the run: one that cannot be read from its start tells nothing.
        if (!found && volume.Number == 1) return std::nullopt;
        if (found) replaced.insert(replaced.end(), found->begin(), found->end());
    }
    std::stable_sort(replaced.begin(), replaced.end(),
                     [](const TReplacedFile& a, const TReplacedFile& b) { return a.LastWrite > b.LastWrite; });
    return replaced;
}
