/*
 * Builds the preview by handing the archive writer's source walk a visitor that takes down an
 * entry for what it is given, instead of packing it. PreviewBackup drives the walk, and only when
 * it was not stopped do its totals decide whether old archives are listed for deletion or merely
 * noted as kept. CompareWithNewestArchive and LargestFiles work afterwards on the finished
 * entries, the first marking them in place, the second picking pointers into them.
 */
#include "run/BackupPreview.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "archive/ArchiveNames.h"
#include "archive/SourceWalk.h"
#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "run/ArchiveContents.h"
#include "run/ArchiveList.h"
#include "run/BackupRun.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

using Kind = TPreviewEntry::Kind;

std::optional<TDirectoryId> DirectoryIdOf(const fs::path& directory) { return TDirectoryHandle::Open(directory).Id(); }

Kind KindOfSkip(TSkipReason reason) {
    switch (reason) {
        case TSkipReason::FolderUnreadable:
            return Kind::FolderUnreadable;
        case TSkipReason::Unexamined:
            return Kind::FileUnreadable;
        case TSkipReason::NotRegular:
            return Kind::NotRegular;
        case TSkipReason::FolderLink:
            return Kind::FolderLink;
        case TSkipReason::LinkOutside:
            return Kind::LinkOutside;
        case TSkipReason::LinkNowhere:
            return Kind::LinkNowhere;
        case TSkipReason::LinkNotRegular:
            return Kind::LinkNotRegular;
        case TSkipReason::ExcludedFolder:
            return Kind::ExcludedFolder;
        case TSkipReason::ArchiveFolder:
            return Kind::SetFolder;
        case TSkipReason::LinkBack:
            return Kind::LinkBack;
        // The three name problems share the return below the switch, as the preview shows them as
        // one kind.
        case TSkipReason::NameBackslash:
        case TSkipReason::NameNotShiftJis:
        case TSkipReason::NameTooLong:
            break;
    }
    return Kind::NameNotRecordable;
}

// Takes down what the backup's own walk hands over, opening each file only as
// the run would before reading it.
class TPreviewVisitor : public TSourceVisitor {
public:
    TPreviewVisitor(TBackupPreview& preview, const TPreviewProgress& progress)
        : preview_(preview), progress_(progress) {}

    bool Store(const std::string& relative, const std::string& archiveName, const TDirectoryHandle& folder,
               const std::string& name) override {
        // The handle is closed again at the end of the test; only the facts filled in by opening
        // are kept.
        TFileFacts facts;
        if (!folder.OpenFile(name, facts).IsOpen()) return Add(Kind::FileUnreadable, relative);
        TPreviewEntry& stored = Put(Kind::Store, relative);
        stored.Size = facts.Size;
        stored.ArchiveName = archiveName;
        stored.LastWrite = facts.Times.LastWrite;
        ++preview_.Files;
        preview_.Bytes += facts.Size;
        // Asked last, so the progress callback already sees this file in the entries and totals.
        return Going(relative);
    }

    bool Skip(const std::string& relative, TSkipReason reason) override { return Add(KindOfSkip(reason), relative); }

private:
    // The reference points into the growing vector, so it holds only until the next Put.
    TPreviewEntry& Put(Kind kind, const std::string& relative) {
        TPreviewEntry& entry = preview_.Entries.emplace_back();
        entry.What = kind;
        entry.Name = DisplayName(relative);
        if (IsPassedOver(kind)) ++preview_.PassedOver;
        return entry;
    }

    bool Add(Kind kind, const std::string& relative) {
        Put(kind, relative);
        return Going(relative);
    }

    bool Going(const std::string& relative) {
        if (!progress_ || progress_(preview_, relative)) return true;
        // Set before the walk is told to end, as this flag is how PreviewBackup knows a stopped
        // walk from a finished one.
        preview_.Stopped = true;
        return false;
    }

    TBackupPreview& preview_;
    const TPreviewProgress& progress_;
};

}  // namespace

// Only these kinds raise PassedOver and so keep old archives; a link or an excluded folder left
// out does not.
bool IsPassedOver(Kind kind) {
    return kind == Kind::FolderUnreadable || kind == Kind::FileUnreadable || kind == Kind::NameNotRecordable;
}

void CompareWithNewestArchive(TBackupPreview& preview, const TBackupRequest& request, const TCancelCheck& cancelled) {
    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::string newest = NewestDatedArchive(setFolder);
    if (newest.empty()) return;
    const TArchiveContents contents = ReadArchiveContents(MakeArchivePath(setFolder, newest), cancelled);
    // Leaving here keeps every entry Unknown: in a partial list, a file missing from it would
    // wrongly look New.
    if (!contents.Damage.empty() || contents.Cancelled) return;
    preview.NewestArchive = newest;
    // The keys are views into the names in contents.Files, which must stay unchanged while the map
    // is used. Of a name held twice, the first record counts.
    std::unordered_map<std::string_view, const TArchiveFile*> held;
    for (const TArchiveFile& file : contents.Files) held.try_emplace(file.Name, &file);
    for (TPreviewEntry& entry : preview.Entries) {
        if (entry.What != TPreviewEntry::Kind::Store) continue;
        const auto found = held.find(entry.ArchiveName);
        if (found == held.end())
            entry.SinceNewest = TPreviewEntry::Since::New;
        else if (found->second->Size != entry.Size || found->second->Times.LastWrite != entry.LastWrite)
            entry.SinceNewest = TPreviewEntry::Since::Changed;
        else
            entry.SinceNewest = TPreviewEntry::Since::Same;
    }
}

TBackupPreview PreviewBackup(const TBackupRequest& request, const std::tm& now, const TPreviewProgress& progress) {
    TBackupPreview preview;
    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::string archiveName = MakeArchiveName(now);
    preview.ArchivePath = MakeArchivePath(setFolder, archiveName);
    // A source without a native path is not walked, which leaves Files at 0 and so no old archive
    // listed for deletion.
    const std::optional<fs::path> source = NativePath(request.Source);
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (source) {
        // Trimmed as the run trims them.
        const std::string includeMasks = TrimText(request.IncludeMasks);
        const std::string excludeMasks = TrimText(request.ExcludeMasks);
        const TSourceSelection selection{includeMasks, excludeMasks, folder ? DirectoryIdOf(*folder) : std::nullopt};
        TPreviewVisitor visitor(preview, progress);
        WalkSource(TDirectoryHandle::Open(*source), selection, visitor);
    }
    if (preview.Stopped) return preview;
    auto old = FindOldArchives(setFolder, archiveName, request.AgeLimit.Days(), now);
    // With 10 files stored and 1 unreadable, PassedOver is 1, so two old archives found leave
    // OldArchives empty and set OldArchivesKept.
    if (preview.Files > 0 && preview.PassedOver == 0) {
        preview.OldArchives = std::move(old);
    } else {
        preview.OldArchivesKept = !old.empty();
    }
    return preview;
}

// The pointers lead into preview.Entries and hold only while the preview lives and its entries are
// not added to.
std::vector<const TPreviewEntry*> LargestFiles(const TBackupPreview& preview, std::size_t count) {
    std::vector<const TPreviewEntry*> stored;
    for (const TPreviewEntry& entry : preview.Entries)
        if (entry.What == TPreviewEntry::Kind::Store) stored.push_back(&entry);
    const std::size_t kept = std::min(count, stored.size());
    // Only the first `kept` places are put in order. Addresses within one vector follow the walk,
    // so they settle ties: sizes 5, 9, 9, 1 with a count of 2 give the two nines, the earlier one
    // first.
    std::partial_sort(
        stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(kept), stored.end(),
        [](const TPreviewEntry* a, const TPreviewEntry* b) { return a->Size != b->Size ? a->Size > b->Size : a < b; });
    stored.resize(kept);
    return stored;
}
