#include "run/BackupPreview.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/ArchiveNames.h"
#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "run/BackupRun.h"
#include "util/Encoding.h"
#include "util/MatchMask.h"

namespace fs = std::filesystem;

namespace {

using Kind = TPreviewEntry::Kind;

std::optional<TDirectoryId> DirectoryIdOf(const fs::path& directory) { return TDirectoryHandle::Open(directory).Id(); }

class TPreviewWalk {
public:
    TPreviewWalk(const TBackupRequest& request, TBackupPreview& preview, std::optional<TDirectoryId> setFolder)
        : request_(request), preview_(preview), setFolder_(setFolder) {}

    void Start(const fs::path& source) {
        if (auto id = DirectoryIdOf(source)) chain_.push_back(*id);
        Walk("", source);
    }

private:
    void Walk(const std::string& prefix, const fs::path& directory) {
        auto entries = ListDirectory(directory);
        if (!entries) return Add(Kind::FolderUnreadable, prefix);
        std::vector<const TDirectoryEntry*> folders;
        for (const TDirectoryEntry& entry : *entries) {
            if (entry.Kind == EntryKind::Directory) {
                folders.push_back(&entry);
                continue;
            }
            const std::string name = MaskName(entry.Name);
            if (!MatchMaskList(name, request_.IncludeMasks) || MatchMaskList(name, request_.ExcludeMasks)) continue;
            File(Join(prefix, entry.Name), directory / entry.Name, entry.Kind);
        }
        for (const TDirectoryEntry* entry : folders) Folder(Join(prefix, entry->Name), directory / entry->Name);
    }

    static std::string Join(const std::string& prefix, const std::string& name) {
        return prefix.empty() ? name : prefix + "/" + name;
    }

    void Add(Kind kind, const std::string& relative, int64_t size = 0) {
        preview_.Entries.push_back({kind, DisplayName(relative), size});
        if (IsPassedOver(kind)) ++preview_.PassedOver;
    }

    void File(const std::string& relative, const fs::path& path, EntryKind kind) {
        std::string archiveName;
        if (kind == EntryKind::Unexamined) return Add(Kind::FileUnreadable, relative);
        if (kind != EntryKind::File) return Add(Kind::NotRegular, relative);
        if (ToArchiveName(relative, archiveName) != NameProblem::None) return Add(Kind::NameNotRecordable, relative);
        TFileHandle file = OpenForReading(path);
        auto size = file.IsOpen() ? file.Size() : std::nullopt;
        if (!size) return Add(Kind::FileUnreadable, relative);
        Add(Kind::Store, relative, *size);
        ++preview_.Files;
        preview_.Bytes += *size;
    }

    void Folder(const std::string& relative, const fs::path& path) {
        if (MatchFolderMaskList(MaskName(path.filename().native()), request_.ExcludeMasks))
            return Add(Kind::ExcludedFolder, relative);
        auto id = DirectoryIdOf(path);
        if (!id) return Add(Kind::FolderUnreadable, relative);
        if (id == setFolder_) return Add(Kind::SetFolder, relative);
        if (std::find(chain_.begin(), chain_.end(), *id) != chain_.end()) return Add(Kind::LinkBack, relative);
        chain_.push_back(*id);
        Walk(relative, path);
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
