// Repeat backups through the set folder's file index: a file the index knows
// unchanged is copied from the newest run without being opened, whichever of
// its volumes holds the record, every change the index could miss sends the
// file down the full path, and either way the archive, the report and the
// counts are those of a run that reads every file.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <thread>

#include "FakeVolumes.h"
#include "RunTestSupport.h"
#include "archive/ArchiveStream.h"
#include "archive/RunVolumes.h"
#include "run/BackupRun.h"
#include "run/FileIndex.h"
#include "run/SetFolder.h"
#include "util/LittleEndian.h"

namespace {

// Run clocks far from the files' own times, so the index trusts them (a file
// that changed shortly before the indexed run is never trusted).
constexpr std::time_t kFirstRun = 1'800'000'000;
constexpr std::time_t kSecondRun = kFirstRun + 60;
constexpr std::time_t kFreshRun = kFirstRun + 120;

class RepeatBackup : public TSampleTreeTest {
protected:
    void SetUp() override {
        TSampleTreeTest::SetUp();
        AddBigFile();
        setFolder = Root() / "dest" / "Sample";
    }

    void AddBigFile() {
        std::string text;
        for (int i = 0; i < 400; ++i) text += "    total += Step(" + std::to_string(i % 37) + ");\n";
        WriteFile(Root() / "Sample" / "big.txt", text);  // packs under type 3
    }

    // A record holds the file's last access, which the first read after a
    // write moves: every file is read once, as any run would read it, a few
    // clock ticks after the write (a read in the same tick moves it again).
    void SettleAccessTimes() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (const auto& entry : fs::recursive_directory_iterator(Root() / "Sample"))
            if (entry.is_regular_file()) ReadFile(entry.path());
    }

    // Runs at `clock`; the archive's bytes and the run's report.
    std::pair<std::string, std::string> Run(std::time_t clock, TBackupRequest& with) {
        host.Feedback = TFakeRunFeedback();
        run.Clock = [clock] { return clock; };
        EXPECT_TRUE(run.Run(with, settings)) << Utf8(host.Feedback.Report);
        return {ReadFile(Sjis(run.ArchivePath())), host.Feedback.Report};
    }

    fs::path IndexPath() const { return FileIndexPath(cache.Path(), fs::canonical(setFolder).native()); }

    // The volumes of the run written last, in order.
    std::vector<fs::path> LastVolumes() const {
        std::vector<fs::path> paths;
        for (const TRunVolume& volume : FindRunVolumes(Sjis(run.ArchivePath())).Volumes) paths.push_back(volume.Path);
        return paths;
    }
    std::vector<std::string> LastVolumeBytes() const {
        std::vector<std::string> bytes;
        for (const fs::path& volume : LastVolumes()) bytes.push_back(ReadFile(volume));
        return bytes;
    }

    fs::path setFolder;
};

void Rewrite(const fs::path& path, const std::function<void(std::string&)>& edit) {
    std::string bytes = ReadFile(path);
    edit(bytes);
    WriteFile(path, bytes);
}

TEST_F(RepeatBackup, UnchangedFilesAreCopiedUnopenedAndEveryChangeIsSeen) {
    const fs::path tree = Root() / "Sample";
    struct Case {
        const char* what;
        std::function<void()> change;
        int unread;  // of the four files
    };
    const Case cases[] = {
        {"nothing changed", nullptr, 4},
        {"content changed, last-write time put back",
         [&] {
             const auto written = fs::last_write_time(tree / "main.cpp");
             Rewrite(tree / "main.cpp", [](std::string& b) { b[4] = 'X'; });
             fs::last_write_time(tree / "main.cpp", written);
         },
         3},
        {"replaced by another file of the same size and times",
         [&] {
             const auto written = fs::last_write_time(tree / "notes.txt");
             WriteFile(tree / "other.tmp", "c\nd\n");
             fs::last_write_time(tree / "other.tmp", written);
             fs::rename(tree / "other.tmp", tree / "notes.txt");
         },
         3},
        {"moved to another folder", [&] { fs::rename(tree / "sub" / "util.h", tree / "util.h"); }, 3},
        {"a record of the archive damaged since",
         [&] {
             const fs::path archive = Sjis(run.ArchivePath());
             const std::string bytes = ReadFile(archive);
             for (const TArchiveRecord& record : Records(archive)) {
                 if (record.Name != "big.txt") continue;
                 std::string damaged = bytes;
                 const std::size_t data = record.Offset + kRecordOverhead + record.Name.size();
                 damaged[data + record.DataLength / 2] ^= 0x10;
                 WriteFile(archive, damaged);
             }
         },
         3},
        {"the archive deleted", [&] { fs::remove(Sjis(run.ArchivePath())); }, 0},
        {"the archive renamed",
         [&] {
             fs::rename(Sjis(run.ArchivePath()), setFolder / (MakeArchiveName(LocalTime(kFirstRun - 60)) + ".bck"));
         },
         0},
        {"the set folder moved with its archives",
         [&] {
             fs::rename(Root() / "dest", Root() / "moved");
             request.Dest = Sjis(Root() / "moved");
         },
         0},
        {"an index of other device numbers",
         [&] {
             std::optional<TFileIndex> index = TFileIndex::Decode(ReadFile(IndexPath()));
             ASSERT_TRUE(index);
             for (TIndexedFile& file : index->Files) ++file.Entry.Identity.Device;
             WriteFile(IndexPath(), index->Encode());
         },
         0},
        {"the index damaged", [&] { Rewrite(IndexPath(), [](std::string& b) { b[20] ^= 1; }); }, 0},
        {"reread asked for", [&] { request.Reread = true; }, 0},
        {"reread set in the settings file", [&] { settings.ReReadFiles = true; }, 0},
    };
    for (TCompressType type : {TCompressType::Stored, TCompressType::Depth256}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (type == TCompressType::Stored ? ", stored" : ", type 3"));
            TBackupRequest original = request;
            original.Compress = type;
            request = original;
            fs::remove_all(Root() / "dest");
            fs::remove_all(Root() / "moved");
            fs::remove_all(Root() / "Sample");
            TSampleTreeTest::SetUp();
            AddBigFile();
            request = original;
            settings.ReReadFiles = false;
            SettleAccessTimes();
            Run(kFirstRun, request);
            if (c.change) c.change();
            SettleAccessTimes();
            TBackupRequest repeat = request;
            const auto [repeated, report] = Run(kSecondRun, repeat);
            EXPECT_EQ(run.Counts().Unread, c.unread);
            const int files = run.Counts().Files;
            const int64_t bytes = run.Counts().Bytes;

            TBackupRequest fresh = repeat;
            fresh.Reread = true;
            const auto [expected, expectedReport] = Run(kFreshRun, fresh);
            EXPECT_EQ(run.Counts().Unread, 0);
            EXPECT_TRUE(repeated == expected) << "the archive a run that reads every file writes";
            EXPECT_EQ(run.Counts().Files, files);
            EXPECT_EQ(run.Counts().Bytes, bytes);
            // The reports differ in the archive's name only.
            const auto lines = [](const std::string& text) {
                return text.substr(text.find(SjisLiteral("ファイルへ")));
            };
            EXPECT_EQ(Utf8(lines(report)), Utf8(lines(expectedReport)));
            request = original;
        }
    }
}

// A run past its volume limit: each unchanged file is copied from whichever
// volume of the last run holds it, and a volume of that run lost or damaged
// costs only its own files, which are read again. Under type 3 the first
// volume holds only a file that did not shrink, stored: whether that record
// stands in is told by the packed records of the other volumes (had the run
// packed none but those of a volume lost, its stored records would not).
TEST_F(RepeatBackup, ARunOfVolumesCopiesFromEveryVolumeAndALostOneCostsOnlyItsFiles) {
    const fs::path tree = Root() / "Sample";
    const std::string a = RandomBytes(1500, 1);
    const std::string b = RandomBytes(1500, 2);
    const std::string c = RandomBytes(1500, 3);
    std::vector<fs::path> volumes;  // of the first run
    auto damageData = [&](const fs::path& volume) {
        const std::string bytes = ReadFile(volume);
        const TArchiveRecord record = Records(volume).at(0);
        std::string damaged = bytes;
        damaged[record.Offset + kRecordOverhead + record.Name.size() + record.DataLength / 2] ^= 0x10;
        WriteFile(volume, damaged);
    };
    const struct Case {
        const char* what;
        std::function<void()> change;
        bool middleLost;  // the second volume's files are read again
        int readAgain;    // files read for a change of their own or their damaged record
    } cases[] = {
        {"nothing changed", nullptr, false, 0},
        {"a file of a later volume changed",
         [&] { Rewrite(tree / "big.txt", [](std::string& b) { b[b.size() / 2] = '#'; }); }, false, 1},
        {"a file of the last volume changed", [&] { WriteFile(tree / "sub" / "util.h", "#pragma twice\n"); }, false, 1},
        {"the second volume deleted", [&] { fs::remove(volumes.at(1)); }, true, 0},
        {"the second volume's trailer damaged", [&] { DamageTrailer(volumes.at(1)); }, true, 0},
        {"a record of the second volume damaged", [&] { damageData(volumes.at(1)); }, false, 1},
        {"the second volume another's",
         [&] { fs::copy_file(volumes.at(2), volumes.at(1), fs::copy_options::overwrite_existing); }, true, 0},
    };
    for (TCompressType type : {TCompressType::Stored, TCompressType::Depth256}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (type == TCompressType::Stored ? ", stored" : ", type 3"));
            fs::remove_all(Root() / "dest");
            fs::remove_all(tree);
            TSampleTreeTest::SetUp();
            AddBigFile();
            WriteFile(tree / "a.bin", a);
            WriteFile(tree / "b.bin", b);
            WriteFile(tree / "c.bin", c);
            WriteFile(tree / "d.txt", std::string(600, 'd'));  // packs, past the second volume
            request.Compress = type;
            request.VolumeLimit = 2048;
            SettleAccessTimes();
            Run(kFirstRun, request);
            volumes = LastVolumes();
            ASSERT_GE(volumes.size(), 3u);
            for (const TArchiveRecord& record : Records(volumes[0])) {
                ASSERT_EQ(record.Method, kStoredMethod);
            }
            const int files = run.Counts().Files;
            const int inMiddle = static_cast<int>(Records(volumes[1]).size());
            if (test.change) test.change();
            SettleAccessTimes();
            const auto report = Run(kSecondRun, request).second;
            const std::vector<std::string> repeated = LastVolumeBytes();
            EXPECT_EQ(run.Counts().Unread, files - test.readAgain - (test.middleLost ? inMiddle : 0));
            const TRunCounts counts = run.Counts();

            TBackupRequest fresh = request;
            fresh.Reread = true;
            const auto expectedReport = Run(kFreshRun, fresh).second;
            const std::vector<std::string> expected = LastVolumeBytes();
            ASSERT_EQ(repeated.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(repeated[i] == expected[i])
                    << "volume " << i + 1 << " as a run that reads every file writes it";
            EXPECT_EQ(counts.Files, run.Counts().Files);
            EXPECT_EQ(counts.Bytes, run.Counts().Bytes);
            // The line that names the volumes names each run's own.
            const auto lines = [](const std::string& text) {
                std::string shown = text.substr(text.find(SjisLiteral("ファイルへ")));
                const std::size_t named = shown.find(SjisLiteral("\r\n\r\n  ボリューム： "));
                if (named != std::string::npos) shown.erase(named, shown.find("\r\n", named + 4) - named);
                return shown;
            };
            EXPECT_EQ(Utf8(lines(report)), Utf8(lines(expectedReport)));
        }
    }
}

// The index that an older version wrote, of the same run, without volumes:
// the run reads every file, and writes the index anew for the next one.
TEST_F(RepeatBackup, AnIndexOfTheVersionWithoutVolumesIsIgnoredAndWrittenAnew) {
    request.Compress = TCompressType::Depth256;
    SettleAccessTimes();
    Run(kFirstRun, request);
    const std::optional<TFileIndex> index = TFileIndex::Decode(ReadFile(IndexPath()));
    ASSERT_TRUE(index);
    // That version's layout: each entry without the volume.
    std::string old = "SORVANE-INDEX";
    auto text = [&](const std::string& t) {
        AppendLittleEndian<uint32_t>(old, static_cast<uint32_t>(t.size()));
        old += t;
    };
    AppendLittleEndian<uint32_t>(old, 1);
    text(index->SetFolder);
    text(index->Archive);
    AppendLittleEndian<int64_t>(old, index->StartedNs);
    AppendLittleEndian<uint32_t>(old, static_cast<uint32_t>(index->Files.size()));
    for (const auto& [name, entry] : index->Files) {
        text(name);
        for (const int64_t field :
             {static_cast<int64_t>(entry.Identity.Device), static_cast<int64_t>(entry.Identity.Inode), entry.Size,
              entry.Identity.ModifiedNs, entry.Identity.ChangedNs, entry.RecordOffset,
              static_cast<int64_t>(entry.Hash.Low), static_cast<int64_t>(entry.Hash.High), entry.Lines.value_or(-1)})
            AppendLittleEndian<int64_t>(old, field);
    }
    TContentHasher hasher;
    hasher.Update(old);
    AppendLittleEndian<uint64_t>(old, hasher.Digest().Low);
    AppendLittleEndian<uint64_t>(old, hasher.Digest().High);
    WriteFile(IndexPath(), old);

    const std::string ignoring = Run(kSecondRun, request).first;
    EXPECT_EQ(run.Counts().Unread, 0);
    Run(kSecondRun + 30, request);
    EXPECT_EQ(run.Counts().Unread, 4) << "the index was written anew";
    TBackupRequest fresh = request;
    fresh.Reread = true;
    EXPECT_TRUE(Run(kFreshRun, fresh).first == ignoring);
}

// Files too large to be queued are copied as they would be read: at once, in their turn.
TEST_F(RepeatBackup, ALargeUnchangedFileIsCopiedInItsTurn) {
    std::string large;
    for (int i = 0; large.size() < (3u << 20); ++i) large += "row " + std::to_string(i % 1000) + " of the table\n";
    WriteFile(Root() / "Sample" / "large.txt", large);
    request.Compress = TCompressType::Depth64;
    SettleAccessTimes();
    Run(kFirstRun, request);
    WriteFile(Root() / "Sample" / "main.cpp", "int main()\n{ }\n");  // one changed file, packed beside
    SettleAccessTimes();
    const auto repeated = Run(kSecondRun, request);
    EXPECT_EQ(run.Counts().Unread, 4);
    TBackupRequest fresh = request;
    fresh.Reread = true;
    EXPECT_TRUE(Run(kFreshRun, fresh).first == repeated.first);
}

// A folder of many files is looked at ahead on a second thread; what the run
// copies and reads again is what a look of its own at each file decides.
TEST_F(RepeatBackup, AFolderOfManyFilesCopiesWhatItsOwnLooksWouldCopy) {
    for (int i = 0; i < 60; ++i) WriteFile(Root() / "Sample" / "many" / ("f" + std::to_string(i) + ".txt"), "x");
    request.Compress = TCompressType::Depth256;
    SettleAccessTimes();
    Run(kFirstRun, request);
    for (int i = 0; i < 60; i += 7)
        Rewrite(Root() / "Sample" / "many" / ("f" + std::to_string(i) + ".txt"),
                [](std::string& bytes) { bytes = "y"; });
    SettleAccessTimes();
    const auto repeated = Run(kSecondRun, request);
    EXPECT_EQ(run.Counts().Unread, 4 + 60 - 9);
    TBackupRequest fresh = request;
    fresh.Reread = true;
    EXPECT_TRUE(Run(kFreshRun, fresh).first == repeated.first);
}

TEST_F(RepeatBackup, LineCountsComeFromTheIndexWhereItCountedThem) {
    settings.DoLineCount = true;
    settings.LineCountMask = "*.cpp;*.txt";
    request.Compress = TCompressType::Depth256;
    Run(kFirstRun, request);
    const int64_t lines = run.Counts().Lines;
    ASSERT_EQ(lines, 3 + 2 + 400);
    Run(kSecondRun, request);
    EXPECT_EQ(run.Counts().Unread, 4);
    EXPECT_EQ(run.Counts().Lines, lines);

    // Lines the index did not count are counted by reading those files.
    settings.LineCountMask = "*.h";
    Run(kFreshRun, request);
    EXPECT_EQ(run.Counts().Lines, 1);
    EXPECT_EQ(run.Counts().Unread, 3) << "util.h was not counted before";
}

// A copied record is written behind the files still being packed, by when the
// walk may be at a file whose lines are counted and another's are not: each
// file's lines count as its own mask decided.
TEST_F(RepeatBackup, LinesOfCopiedRecordsCountAsTheirOwnMaskSays) {
    settings.DoLineCount = true;
    request.Compress = TCompressType::Depth256;
    const std::string original = ReadFile(Root() / "Sample" / "big.txt");
    const struct {
        const char* mask;
        const char* changed;  // packed while the files after it are copied
    } cases[] = {{"*.h", "big.txt"}, {"*.cpp;*.txt", "big.txt"}, {"*.*", "main.cpp"}, {"*.h", "main.cpp"}};
    std::time_t clock = kFirstRun;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.changed);
        settings.LineCountMask = c.mask;
        Run(clock += 60, request);
        Rewrite(Root() / "Sample" / c.changed, [](std::string& bytes) { bytes[0] ^= 1; });
        SettleAccessTimes();
        Run(clock += 60, request);
        const TRunCounts repeated = run.Counts();
        EXPECT_GT(repeated.Unread, 0);
        TBackupRequest fresh = request;
        fresh.Reread = true;
        Run(clock += 60, fresh);
        EXPECT_EQ(repeated.Lines, run.Counts().Lines);
        EXPECT_EQ(repeated.Files, run.Counts().Files);
        WriteFile(Root() / "Sample" / "big.txt", original);
    }
}

TEST_F(RepeatBackup, FilesChangedJustBeforeTheIndexedRunAreReadAgain) {
    // The run's clock at the files' own times: they may have changed in the same tick as they were read.
    Run(std::time(nullptr), request);
    Run(std::time(nullptr) + 60, request);
    EXPECT_EQ(run.Counts().Unread, 0);
    // Now the index was written well after the files last changed.
    Run(std::time(nullptr) + 120, request);
    EXPECT_EQ(run.Counts().Unread, 4);
}

// A run in the same second as the last one takes the next second's name; the
// archive that already bears its own is the newest, the one the index describes.
TEST_F(RepeatBackup, ARunInTheSecondOfTheLastCopiesFromTheLastOnesArchive) {
    Run(kFirstRun, request);
    Run(kSecondRun, request);
    const std::string last = run.ArchivePath();
    const auto repeated = Run(kSecondRun, request);
    EXPECT_NE(run.ArchivePath(), last);
    EXPECT_EQ(run.Counts().Unread, 4);
    TBackupRequest fresh = request;
    fresh.Reread = true;
    EXPECT_TRUE(Run(kFreshRun, fresh).first == repeated.first);
}

TEST_F(RepeatBackup, ACancelledOrFailedRunLeavesTheIndexAsItWas) {
    Run(kFirstRun, request);
    const std::string before = ReadFile(IndexPath());
    ASSERT_FALSE(before.empty());
    WriteFile(Root() / "Sample" / "new.txt", "new\n");

    host.Feedback = TFakeRunFeedback();
    host.Feedback.CancelAtPoll = 5;
    run.Clock = [] { return kSecondRun; };
    EXPECT_FALSE(run.Run(request, settings));
    EXPECT_EQ(ReadFile(IndexPath()), before);

    fs::permissions(Root() / "Sample" / "new.txt", fs::perms::none);
    request.Unreadable.RetryAttempts = 1;
    request.Unreadable.RetryPause = std::chrono::milliseconds(1);
    host.Feedback = TFakeRunFeedback();
    if (geteuid() != 0) {
        EXPECT_FALSE(run.Run(request, settings)) << "an unreadable file fails the run";
        EXPECT_EQ(ReadFile(IndexPath()), before);
    }
}

}  // namespace
