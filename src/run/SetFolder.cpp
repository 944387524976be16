/*
 * Builds the folder and file names of backup archives, and finds and deletes the archives past an
 * age limit. An archive's age is taken from the date in its name, so MakeArchiveName,
 * IsArchiveDateName and ArchiveAge have to agree on one format. DeleteOldArchives first lets
 * FindOldArchives gather the complete list, filtered by kind, name, current run and age, and then
 * hands each archive with its later volumes to DeleteRunVolumes. Nothing is kept between calls;
 * the caller supplies the present time.
 */
#include "run/SetFolder.h"

#include <cstdio>
#include <system_error>

#include "archive/ArchiveNames.h"
#include "archive/VolumeNames.h"
#include "platform/DirectoryListing.h"
#include "platform/FolderAccess.h"
#include "platform/PrivateFolder.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '/';
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // The year is made to begin in March, which puts the leap day last: 1970-01-01 becomes month
    // 10 (counted from 0) of 1969, and the final sum comes to 0.
    year -= month <= 2;
    // Rounds down for negative years too, so yearOfEra stays within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Needs month in 1 to 12, since it indexes the table; ArchiveAge tests the month first.
int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A local date and time counted in seconds, so ages compare exactly.
int64_t SecondCount(int64_t year, int month, int day, int hour, int minute, int second) {
    // Each day counts as 86400 seconds whatever the clocks did, so a change to summer time does
    // not shift an age by an hour.
    return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// The age in seconds of an archive whose base name reads as a date, or none.
std::optional<int64_t> ArchiveAge(const std::string& base, const std::tm& now) {
    short field[6];
    if (std::sscanf(base.c_str(), "%02hd%02hd%02hd %02hd%02hd%02hd", &field[0], &field[1], &field[2], &field[3],
                    &field[4], &field[5]) != 6)
        return std::nullopt;
    int64_t nowYear = now.tm_year + 1900;
    // The two-digit year is placed in the present century: in 2026, 25 gives 2025.
    int64_t year = field[0] + (nowYear - nowYear % 100);
    int month = field[1];
    int day = field[2];
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (field[3] < 0 || field[3] > 23 || field[4] < 0 || field[4] > 59 || field[5] < 0 || field[5] > 59)
        return std::nullopt;
    int64_t archive = SecondCount(year, month, day, field[3], field[4], field[5]);
    return SecondCount(nowYear, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec) - archive;
}

// The leaf of the source text; "." and ".." stand for a folder whose real name
// is wanted (empty for the file system's root or a folder that cannot be found).
std::string SourceLeafName(const std::string& source) {
    std::size_t last = FindLastSjisOf(source, std::string(1, kSeparator));
    // A trailing separator leaves the leaf empty, and MakeSetFolder then returns the destination
    // itself.
    std::string leaf = last == std::string::npos ? source : source.substr(last + 1);
    if (leaf != "." && leaf != "..") return leaf;
    auto native = NativePath(source);
    std::error_code error;
    // canonical resolves dots and links, so "/home/u/proj/." gives "proj" where no link is
    // involved.
    fs::path real = native ? fs::canonical(*native, error) : fs::path();
    return error ? std::string() : DisplayName(real.filename().native());
}

}  // namespace

std::string MakeSetFolder(const std::string& destination, const std::string& source) {
    std::string folder = destination;
    if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
    return folder + SourceLeafName(source);
}

std::string MakeArchiveName(const std::tm& now) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d %02d%02d%02d", (now.tm_year + 1900) % 100, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    return name;
}

std::string JoinSetFolder(const std::string& setFolder, const std::string& fileName) {
    bool separated = !setFolder.empty() && setFolder.back() == kSeparator;
    return setFolder + (separated ? "" : std::string(1, kSeparator)) + fileName;
}

std::string MakeArchivePath(const std::string& setFolder, const std::string& archiveName) {
    return JoinSetFolder(setFolder, archiveName + std::string(kArchiveExtension));
}

// Tests the shape only: "999999 999999" passes here and is turned away later by the range checks
// of ArchiveAge.
bool IsArchiveDateName(std::string_view base) {
    constexpr std::size_t kBaseLength = 13;  // "YYMMDD hhmmss"
    if (base.size() != kBaseLength) return false;
    for (std::size_t i = 0; i < kBaseLength; ++i) {
        const char c = base[i];
        if (i == 6 ? c != ' ' : (c < '0' || c > '9')) return false;
    }
    return true;
}

bool IsRunArchiveName(std::string_view fileName) {
    // The suffix test comes first so that the subtraction cannot wrap for a shorter name.
    return fileName.ends_with(kArchiveExtension) &&
           IsArchiveDateName(fileName.substr(0, fileName.size() - kArchiveExtension.size()));
}

bool IsRunVolumeName(std::string_view fileName) {
    if (IsRunArchiveName(fileName)) return true;
    const std::optional<TVolumeName> volume = SplitVolumeFileName(fileName);
    return volume && IsRunArchiveName(volume->FirstFileName);
}

void PrepareFolder(const std::string& folder) {
    if (auto native = NativePath(folder)) MakePrivateFolders(*native);
}

std::set<std::string> FirstsNamedByLaterVolumes(const std::vector<TDirectoryEntry>& entries) {
    std::set<std::string> firsts;
    for (const TDirectoryEntry& entry : entries) {
        if (entry.Kind != EntryKind::File || entry.IsLink) continue;
        if (auto split = SplitVolumeFileName(entry.Name)) firsts.insert(std::move(split->FirstFileName));
    }
    return firsts;
}

std::vector<TRunVolume> LaterVolumes(const fs::path& firstVolume) {
    std::vector<TRunVolume> later;
    for (TRunVolume& volume : FindRunVolumes(firstVolume).Volumes) {
        // The first volume is left out because DeleteRunVolumes takes it separately, after the
        // others.
        if (volume.Number > 1 && Readable(volume)) later.push_back(std::move(volume));
    }
    return later;
}

bool DeleteRunVolumes(const fs::path& firstVolume, const std::vector<TRunVolume>& later) {
    bool laterGone = true;
    // A failure does not stop the loop: the remaining volumes are still tried, but laterGone stays
    // false and keeps the first volume. With volumes 2 and 3 the order is 3, 2, then 1.
    for (auto volume = later.rbegin(); volume != later.rend(); ++volume) {
        std::error_code error;
        fs::remove(volume->Path, error);
        laterGone = laterGone && !error;
    }
    std::error_code error;
    // Unlike the later ones, a first volume already missing gives false, as remove reports whether
    // it deleted something.
    return laterGone && fs::remove(firstVolume, error);
}

std::vector<TOldArchive> FindOldArchives(const std::string& setFolder, const std::string& currentArchiveName,
                                         int ageDays, const std::tm& now) {
    std::vector<TOldArchive> found;
    if (ageDays == -1) return found;
    auto folder = NativePath(setFolder);
    if (!folder) return found;
    auto entries = ListDirectory(*folder);
    if (!entries) return found;
    const std::set<std::string> withLater = FirstsNamedByLaterVolumes(*entries);
    for (const TDirectoryEntry& entry : *entries) {
        // Only what a run names an archive goes: the folder may be the destination itself, full of the
        // user's own files, some of which may begin with a date.
        if (entry.Kind != EntryKind::File || entry.IsLink || !IsRunArchiveName(entry.Name)) continue;
        // A later volume's name has more than a date before the extension, so it was skipped above
        // and goes only through its first volume.
        std::string base = entry.Name.substr(0, entry.Name.size() - kArchiveExtension.size());
        if (base == currentArchiveName) continue;
        auto age = ArchiveAge(base, now);
        // With ageDays 7 the limit is 604800 seconds, so an archive one second short of seven days
        // stays.
        if (!age || *age < int64_t{ageDays} * kSecondsPerDay) continue;
        const fs::path path = *folder / entry.Name;
        // LaterVolumes is called only for names found in withLater, which spares the other
        // archives the search.
        found.push_back(
            {path, std::move(base), withLater.contains(entry.Name) ? LaterVolumes(path) : std::vector<TRunVolume>()});
    }
    return found;
}

int DeleteOldArchives(const std::string& setFolder, const std::string& currentArchiveName, int ageDays,
                      const std::tm& now, const std::function<void(const std::string& base)>& onDeleting) {
    int deleted = 0;
    for (const TOldArchive& archive : FindOldArchives(setFolder, currentArchiveName, ageDays, now)) {
        // The name is announced before the deletion is tried, so also for one that fails; only
        // successes are counted.
        if (onDeleting) onDeleting(archive.Base);
        if (DeleteRunVolumes(archive.Path, archive.Later)) ++deleted;
    }
    return deleted;
}

std::optional<std::string> SetFolderProblem(const std::string& setFolder) {
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (!folder) return std::nullopt;
    const TFolderProblem problem = FolderWriteProblem(*folder);
    if (!problem.Error) return std::nullopt;
    const std::string reason = problem.Error.message();
    // When a conversion to Shift-JIS fails, the path falls back to setFolder and the reason to its
    // unconverted text, so a message still comes out.
    return "'" + SjisPath(problem.Path).value_or(setFolder) + "'\n" + Utf8ToSjis(reason).value_or(reason);
}
