#include "run/ArchiveContents.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "archive/RunVolumes.h"
#include "platform/Processors.h"
#include "run/ArchiveList.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecordsBetweenCancelChecks = 256;

TArchiveFile FileOf(const TArchiveRecord& record, const TTrailer& trailer) {
    TArchiveFile file{record.Name, record.Size, record.Times, record.Method, record.DataLength, std::nullopt};
    if (trailer.Status == TrailerStatus::Valid)
        if (const TTrailerEntry* sums = trailer.Find(record.Offset)) file.Hash = sums->Hash;
    return file;
}

bool SameContent(const TArchiveFile& older, const TArchiveFile& newer) {
    if (older.Hash && newer.Hash) return *older.Hash == *newer.Hash;
    return older.Size == newer.Size && older.Times.LastWrite == newer.Times.LastWrite;
}

std::time_t UnixTime(fs::file_time_type time) {
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time)));
}

// Appends the files of one volume that `wanted` takes; false when it was cancelled.
bool ReadVolumeFiles(const fs::path& path, const TNameFilter& wanted, const TCancelCheck& cancelled,
                     TArchiveContents& contents) {
    TArchiveReader reader;
    if (!reader.Open(path)) {
        contents.Damage = SjisLiteral("アーカイブを開けませんでした。");
        return true;
    }
    // Asked before the first record too, so a search stops between archives however small.
    for (int count = 0;; ++count) {
        if (cancelled && count % kRecordsBetweenCancelChecks == 0 && cancelled()) return false;
        TArchiveRecord record;
        const ReadStatus status = reader.Next(record);
        if (status == ReadStatus::End) return true;
        if (status == ReadStatus::Damaged || !reader.SkipData()) {
            if (contents.Damage.empty()) contents.Damage = reader.Damage();
            return true;
        }
        if (!wanted || wanted(record.Name)) contents.Files.push_back(FileOf(record, reader.Trailer()));
    }
}

// The files of the run whose first volume is the archive that `wanted` takes
// (all without it), volume after volume; a volume that cannot be read is
// named in the damage, and the ones after it are still read.
TArchiveContents ReadArchiveFiles(const std::string& archivePath, const TNameFilter& wanted,
                                  const TCancelCheck& cancelled) {
    TArchiveContents contents;
    const std::optional<fs::path> path = NativePath(archivePath);
    if (!path) {
        contents.Damage = SjisLiteral("アーカイブを開けませんでした。");
        return contents;
    }
    for (const TRunVolume& volume : FindRunVolumes(*path).Volumes) {
        if (!Readable(volume)) {
            if (contents.Damage.empty())
                contents.Damage = SjisLiteral("ボリューム ") + std::to_string(volume.Number) +
                                  SjisLiteral(" を読めません（") + DisplayName(volume.Path.filename().native()) +
                                  SjisLiteral("）。");
            continue;
        }
        if (!ReadVolumeFiles(volume.Path, wanted, cancelled, contents)) {
            contents.Cancelled = true;
            return contents;
        }
    }
    return contents;
}

}  // namespace

TArchiveContents ReadArchiveContents(const std::string& archivePath, const TCancelCheck& cancelled) {
    return ReadArchiveFiles(archivePath, {}, cancelled);
}

std::vector<TFileVersion> FindVersions(const std::string& setFolder, const TNameFilter& wanted,
                                       const TCancelCheck& cancelled, std::vector<std::string>* unreadable) {
    struct TArchiveAt {
        std::string Base;
        fs::file_time_type Written;
    };
    std::vector<TArchiveAt> archives;
    // A run of several volumes is one archive, read through all its volumes.
    for (TArchiveRun& run : ListArchives(setFolder)) {
        std::string& base = run.Name;
        const std::optional<fs::path> path = NativePath(MakeArchivePath(setFolder, base));
        std::error_code error;
        const fs::file_time_type written = path ? fs::last_write_time(*path, error) : fs::file_time_type();
        if (path && !error)
            archives.push_back({std::move(base), written});
        else if (unreadable)
            unreadable->push_back(std::move(base));
    }
    // Equal times (a file system with coarse times) leave it to the date names.
    std::sort(archives.begin(), archives.end(), [](const TArchiveAt& a, const TArchiveAt& b) {
        return a.Written != b.Written ? a.Written > b.Written : a.Base > b.Base;
    });

    // Each archive on a core of its own: reading heads is mostly waiting for
    // the page cache's copies.
    std::vector<TArchiveContents> contents(archives.size());
    std::atomic<std::size_t> next = 0;
    auto readArchives = [&] {
        for (std::size_t i; (i = next++) < archives.size();)
            contents[i] = ReadArchiveFiles(MakeArchivePath(setFolder, archives[i].Base), wanted, cancelled);
    };
    {
        const auto helpers = std::min<std::size_t>(static_cast<std::size_t>(UsableProcessors()), archives.size());
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < helpers; ++i) threads.emplace_back(readArchives);
        readArchives();
    }

    // Newest archive first, so each name's versions come in the order they are shown.
    std::map<std::string, std::vector<TFileVersion>> byName;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const TArchiveAt& archive = archives[i];
        if (contents[i].Cancelled) return {};
        if (!contents[i].Damage.empty() && unreadable) unreadable->push_back(archive.Base);
        for (TArchiveFile& file : contents[i].Files) {
            std::vector<TFileVersion>& versions = byName[file.Name];
            // A name twice in one archive (never written so) counts once.
            if (!versions.empty() && versions.back().Archive == archive.Base) continue;
            VersionChange change = VersionChange::Newest;
            if (!versions.empty())
                change = SameContent(file, versions.back().File) ? VersionChange::Same : VersionChange::Differs;
            versions.push_back({archive.Base, UnixTime(archive.Written), std::move(file), change});
        }
    }
    std::vector<TFileVersion> found;
    for (auto& [name, versions] : byName) std::move(versions.begin(), versions.end(), std::back_inserter(found));
    return found;
}
