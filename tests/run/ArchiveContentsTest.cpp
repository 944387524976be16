// The contents of an archive from its record heads, and a file's versions
// across the archives of a set folder: what each archive says, in the order
// of the runs, with each version told apart from the next newer one by its
// checksum where both archives have one, and by size and time elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "RunTestSupport.h"
#include "archive/ArchiveStream.h"
#include "run/ArchiveContents.h"
#include "run/ArchiveList.h"

namespace {

constexpr std::time_t kFirstRun = 1'800'000'000;

class ArchiveContents : public TSampleTreeTest {
protected:
    // A run at `minutes` after the first; its archive's last write is set to that time.
    fs::path Backup(int minutes) {
        const std::time_t clock = kFirstRun + 60 * minutes;
        host.Feedback = TFakeRunFeedback();
        run.Clock = [clock] { return clock; };
        EXPECT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
        const fs::path archive(run.ArchivePath());  // ASCII: the same bytes natively
        fs::last_write_time(archive,
                            fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(clock)));
        return archive;
    }

    static void DropChecksums(const fs::path& archive) {
        TArchiveReader reader;
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_EQ(reader.Trailer().Status, TrailerStatus::Valid);
        const auto times = fs::last_write_time(archive);
        fs::resize_file(archive, static_cast<uintmax_t>(reader.Trailer().Start));
        fs::last_write_time(archive, times);
    }

    std::string SetFolder() const { return Sjis(Root() / "dest" / "Sample"); }
};

// A run of several volumes is one archive: its contents are every volume's,
// and a file's version in a later volume is the run's.
TEST_F(ArchiveContents, ARunOfVolumesListsAsOneArchiveAndHoldsItsVersionsUnderItsName) {
    for (int i = 0; i < 6; ++i)
        WriteFile(Root() / "Sample" / "big" / ("f" + std::to_string(i) + ".bin"), RandomBytes(3000, i));
    request.VolumeLimit = 8000;
    const fs::path first = Backup(0);
    ASSERT_TRUE(fs::exists(first.parent_path() / (first.stem().string() + "_2.bck"))) << "the run took volumes";
    const TArchiveContents contents = ReadArchiveContents(Sjis(first));
    EXPECT_TRUE(contents.Damage.empty()) << Utf8(contents.Damage);
    EXPECT_EQ(contents.Files.size(), 9u) << "the sample's three files and the six";
    const std::vector<TFileVersion> versions =
        FindVersions(SetFolder(), [](const std::string& name) { return name == "big\\f5.bin"; });
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].Archive, first.stem().string());

    fs::remove(first.parent_path() / (first.stem().string() + "_2.bck"));
    const TArchiveContents without = ReadArchiveContents(Sjis(first));
    EXPECT_NE(without.Damage.find("_2.bck"), std::string::npos) << "the missing volume is named";
    EXPECT_LT(without.Files.size(), 9u);
    EXPECT_GT(without.Files.size(), 3u) << "the volumes after it are still read";
}

TEST_F(ArchiveContents, ListsEveryRecordWithItsChecksumAndStopsAtDamage) {
    for (int i = 0; i < 300; ++i) WriteFile(Root() / "Sample" / "many" / ("f" + std::to_string(i) + ".txt"), "x");
    request.Compress = TCompressType::Depth256;
    const fs::path archive = Backup(0);

    const TArchiveContents contents = ReadArchiveContents(Sjis(archive));
    ASSERT_EQ(contents.Files.size(), 303u);
    EXPECT_TRUE(contents.Damage.empty());
    TArchiveReader reader;
    ASSERT_TRUE(reader.Open(archive));
    for (const TArchiveFile& file : contents.Files) {
        TArchiveRecord record;
        ASSERT_EQ(reader.Next(record), ReadStatus::Record);
        ASSERT_TRUE(reader.SkipData());
        EXPECT_EQ(file.Name, record.Name);
        EXPECT_EQ(file.Size, record.Size);
        EXPECT_EQ(file.Method, record.Method);
        EXPECT_EQ(file.DataLength, record.DataLength);
        EXPECT_EQ(file.Times.LastWrite, record.Times.LastWrite);
        ASSERT_TRUE(file.Hash) << file.Name;
        EXPECT_TRUE(*file.Hash == reader.Trailer().Find(record.Offset)->Hash);
    }

    int asked = 0;
    const TArchiveContents cancelled = ReadArchiveContents(Sjis(archive), [&] { return ++asked == 1; });
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_LT(cancelled.Files.size(), 303u);

    // Cut inside the records: the files before the cut, and what stopped the reading.
    fs::resize_file(archive, fs::file_size(archive) / 2);
    const TArchiveContents cut = ReadArchiveContents(Sjis(archive));
    EXPECT_GT(cut.Files.size(), 0u);
    EXPECT_LT(cut.Files.size(), 303u);
    EXPECT_FALSE(cut.Damage.empty());
    for (const TArchiveFile& file : cut.Files) EXPECT_FALSE(file.Hash) << "no trailer vouches for them";

    const TArchiveContents missing = ReadArchiveContents(Sjis(Root() / "dest" / "none.bck"));
    EXPECT_TRUE(missing.Files.empty());
    EXPECT_FALSE(missing.Damage.empty());
}

TEST_F(ArchiveContents, VersionsComeNewestFirstEachToldApartFromTheNextNewer) {
    const fs::path main = Root() / "Sample" / "main.cpp";
    const auto mainWritten = fs::last_write_time(main);
    // Content changed, size and time kept: only a checksum tells it.
    auto rewriteKeepingTime = [&](const std::string& text) {
        WriteFile(main, text);
        fs::last_write_time(main, mainWritten);
    };
    const fs::path a = Backup(0);
    const fs::path b = Backup(1);
    rewriteKeepingTime("int main()\n{;}\n");
    const fs::path c = Backup(2);
    fs::remove(Root() / "Sample" / "sub" / "util.h");
    const fs::path d = Backup(3);
    // A renamed archive keeps its place: the order is that of the runs.
    ASSERT_TRUE(RenameArchive(SetFolder(), Sjis(b.stem()), "before the change"));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<VersionChange> main;  // main.cpp's versions: d, c, b, a
    };
    const Case cases[] = {
        {"every archive with checksums",
         nullptr,
         {VersionChange::Newest, VersionChange::Same, VersionChange::Differs, VersionChange::Same}},
        // c lost its checksums: against b and d only size and time are left, and they are equal.
        {"one archive without",
         [&] { DropChecksums(c); },
         {VersionChange::Newest, VersionChange::Same, VersionChange::Same, VersionChange::Same}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        if (test.change) test.change();
        std::vector<std::string> unreadable;
        const std::vector<TFileVersion> versions = FindVersions(
            SetFolder(), [](const std::string&) { return true; }, {}, &unreadable);
        EXPECT_TRUE(unreadable.empty());
        std::vector<TFileVersion> mains;
        std::vector<std::string> utilArchives;
        for (const TFileVersion& version : versions) {
            if (version.File.Name == "main.cpp") mains.push_back(version);
            if (version.File.Name == "sub\\util.h") utilArchives.push_back(version.Archive);
        }
        ASSERT_EQ(mains.size(), 4u);
        const std::vector<std::string> order = {Sjis(d.stem()), Sjis(c.stem()), "before the change", Sjis(a.stem())};
        for (std::size_t i = 0; i < mains.size(); ++i) {
            EXPECT_EQ(mains[i].Archive, order[i]) << i;
            EXPECT_EQ(mains[i].Change, test.main[i]) << i;
        }
        EXPECT_EQ(mains[0].Time, kFirstRun + 180);
        // Gone from the newest archive: its versions begin with the one before.
        EXPECT_EQ(utilArchives, std::vector<std::string>(order.begin() + 1, order.end()));
        EXPECT_EQ(versions.front().File.Name, "main.cpp") << "names in byte order";
    }

    // A damaged archive still gives what it holds before the damage, and is named.
    fs::resize_file(d, 10);
    std::vector<std::string> unreadable;
    const auto versions = FindVersions(
        SetFolder(), [](const std::string& name) { return name == "main.cpp"; }, {}, &unreadable);
    EXPECT_EQ(versions.size(), 3u);
    EXPECT_EQ(unreadable, std::vector<std::string>{Sjis(d.stem())});
}

// A search asked to stop ends before its next archive, however few records
// each holds, and gives nothing rather than a part.
TEST_F(ArchiveContents, AVersionSearchStopsBetweenArchives) {
    for (int run = 0; run < 3; ++run) Backup(run);
    EXPECT_EQ(FindVersions(SetFolder(), {}, [] { return false; }).size(), 9u);
    std::atomic<int> asked = 0;
    EXPECT_TRUE(FindVersions(SetFolder(), {}, [&] { return ++asked > 0; }).empty());
    EXPECT_GE(asked.load(), 1);
}

}  // namespace
