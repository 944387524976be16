#include "run/BackupPreview.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "archive/ArchiveNames.h"
#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "platform/WorkFile.h"
#include "run/ArchiveContents.h"
#include "run/ArchiveList.h"
#include "run/BackupRun.h"
#include "util/Encoding.h"
#include "util/MatchMask.h"

namespace fs = std::filesystem;

namespace {

using Kind = TPreviewEntry::Kind;

std::optional<TDirectoryId> DirectoryIdOf(const fs::path& directory) { return TDirectoryHandle::Open(directory).Id(); }

// The preview's kind of a link that leads to no file inside the source.
Kind KindOfLink(LinkEnd end) {
    switch (end) {
        case LinkEnd::Directory:
            return Kind::FolderLink;
        case LinkEnd::Outside:
            return Kind::LinkOutside;
        case LinkEnd::Nowhere:
            return Kind::LinkNowhere;
        case LinkEnd::NotRegular:
            return Kind::LinkNotRegular;
        case LinkEnd::Unexamined:
        case LinkEnd::FileInside:
            break;
    }
    return Kind::FileUnreadable;
}

class TPreviewWalk {
public:
    TPreviewWalk(const TBackupRequest& request, TBackupPreview& preview, std::optional<TDirectoryId> setFolder)
        : request_(request), preview_(preview), setFolder_(setFolder) {}

    void Start(const fs::path& source) {
        TDirectoryHandle root = TDirectoryHandle::Open(source);
        if (auto id = root.Id()) chain_.push_back(*id);
        Walk("", root);
    }

private:
    void Walk(const std::string& prefix, const TDirectoryHandle& directory) {
        auto entries = directory.List();
        if (!entries) return Add(Kind::FolderUnreadable, prefix);
        std::vector<const TDirectoryEntry*> folders;
        for (const TDirectoryEntry& entry : *entries) {
            if (entry.Kind == EntryKind::Directory) {
                folders.push_back(&entry);
                continue;
            }
            if (entry.Kind == EntryKind::File && !entry.IsLink && IsWorkFileName(entry.Name)) continue;
            const std::string name = MaskName(entry.Name);
            if (!MatchMaskList(name, request_.IncludeMasks) || MatchMaskList(name, request_.ExcludeMasks)) continue;
            File(Join(prefix, entry.Name), directory, entry);
        }
        for (const TDirectoryEntry* entry : folders) Folder(Join(prefix, entry->Name), directory, *entry);
    }

    static std::string Join(const std::string& prefix, const std::string& name) {
        return prefix.empty() ? name : prefix + "/" + name;
    }

    void Add(Kind kind, const std::string& relative, int64_t size = 0) {
        TPreviewEntry& entry = preview_.Entries.emplace_back();
        entry.What = kind;
        entry.Name = DisplayName(relative);
        entry.Size = size;
        if (IsPassedOver(kind)) ++preview_.PassedOver;
    }

    void File(const std::string& relative, const TDirectoryHandle& directory, const TDirectoryEntry& entry) {
        std::string archiveName;
        if (entry.Kind == EntryKind::Unexamined) return Add(Kind::FileUnreadable, relative);
        TResolvedLink link;
        if (entry.IsLink) {
            link = directory.ResolveLink(entry.Name, chain_.front());
            if (link.End != LinkEnd::FileInside) return Add(KindOfLink(link.End), relative);
        } else if (entry.Kind != EntryKind::File) {
            return Add(Kind::NotRegular, relative);
        }
        if (ToArchiveName(relative, archiveName) != NameProblem::None) return Add(Kind::NameNotRecordable, relative);
        TFileFacts facts;
        TFileHandle file =
            entry.IsLink ? link.Folder.OpenFile(link.Name, facts) : directory.OpenFile(entry.Name, facts);
        if (!file.IsOpen()) return Add(Kind::FileUnreadable, relative);
        Add(Kind::Store, relative, facts.Size);
        TPreviewEntry& stored = preview_.Entries.back();
        stored.ArchiveName = std::move(archiveName);
        stored.LastWrite = facts.Times.LastWrite;
        ++preview_.Files;
        preview_.Bytes += facts.Size;
    }

    void Folder(const std::string& relative, const TDirectoryHandle& parent, const TDirectoryEntry& entry) {
        if (entry.IsLink) return Add(Kind::FolderLink, relative);
        if (MatchFolderMaskList(MaskName(entry.Name), request_.ExcludeMasks))
            return Add(Kind::ExcludedFolder, relative);
        TDirectoryHandle directory = parent.OpenDirectory(entry.Name);
        auto id = directory.Id();
        if (!id) return Add(Kind::FolderUnreadable, relative);
        if (id == setFolder_) return Add(Kind::SetFolder, relative);
        if (std::find(chain_.begin(), chain_.end(), *id) != chain_.end()) return Add(Kind::LinkBack, relative);
        chain_.push_back(*id);
        Walk(relative, directory);
        chain_.pop_back();
    }

    const TBackupRequest& request_;
    TBackupPreview& preview_;
    std::optional<TDirectoryId> setFolder_;
    std::vector<TDirectoryId> chain_;
};

}  // namespace

bool IsPassedOver(Kind kind) {
    return kind == Kind::FolderUnreadable || kind == Kind::FileUnreadable || kind == Kind::NameNotRecordable;
}

void CompareWithNewestArchive(TBackupPreview& preview, const TBackupRequest& request) {
    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::string newest = NewestDatedArchive(setFolder);
    if (newest.empty()) return;
    const TArchiveContents contents = ReadArchiveContents(MakeArchivePath(setFolder, newest));
    if (!contents.Damage.empty()) return;
    preview.NewestArchive = newest;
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

TBackupPreview PreviewBackup(const TBackupRequest& request, const std::tm& now) {
    TBackupPreview preview;
    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::string archiveName = MakeArchiveName(now);
    preview.ArchivePath = MakeArchivePath(setFolder, archiveName);
    const std::optional<fs::path> source = NativePath(request.Source);
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (source) {
        TPreviewWalk walk(request, preview, folder ? DirectoryIdOf(*folder) : std::nullopt);
        walk.Start(*source);
    }
    auto old = FindOldArchives(setFolder, archiveName, request.AgeLimit.Days(), now);
    if (preview.Files > 0 && preview.PassedOver == 0) {
        preview.OldArchives = std::move(old);
    } else {
        preview.OldArchivesKept = !old.empty();
    }
    return preview;
}

std::vector<const TPreviewEntry*> LargestFiles(const TBackupPreview& preview, std::size_t count) {
    std::vector<const TPreviewEntry*> stored;
    for (const TPreviewEntry& entry : preview.Entries)
        if (entry.What == TPreviewEntry::Kind::Store) stored.push_back(&entry);
    const std::size_t kept = std::min(count, stored.size());
    std::partial_sort(
        stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(kept), stored.end(),
        [](const TPreviewEntry* a, const TPreviewEntry* b) { return a->Size != b->Size ? a->Size > b->Size : a < b; });
    stored.resize(kept);
    return stored;
}
