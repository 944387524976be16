// A backup past its volume limit continues in volumes, each a whole archive:
// on a table of trees against a small limit, which records each volume holds
// (read by a plain parser of the format written here, not the program's
// reader), that no volume passes the limit unless one record alone does, the
// trailers' marks, and each volume restored alone; then a cancel and a full
// disk in the second volume, which leave no volume at all.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"
#include "archive/FileStream.h"
#include "archive/RunVolumes.h"
#include "archive/VolumeNames.h"

namespace {

// The records of a stored archive by the format's own description: marker 1,
// the name and its 0, size (u32), three times (u64), method (u8), data length
// (u32), the data; an end byte 0 after the last.
std::map<std::string, std::string> ParsedStored(const std::string& bytes) {
    std::map<std::string, std::string> files;
    std::size_t at = 0;
    auto u32 = [&](std::size_t from) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(from + i));
        return value;
    };
    while (bytes.at(at) == 1) {
        const std::size_t nameEnd = bytes.find('\0', at + 1);
        const std::string name = bytes.substr(at + 1, nameEnd - at - 1);
        const std::size_t sizeAt = nameEnd + 1;
        const std::size_t methodAt = sizeAt + 4 + 24;
        EXPECT_EQ(bytes.at(methodAt), 0) << "stored";
        const uint32_t length = u32(methodAt + 1);
        EXPECT_EQ(length, u32(sizeAt));
        files[name] = bytes.substr(methodAt + 5, length);
        at = methodAt + 5 + length;
    }
    EXPECT_EQ(bytes.at(at), 0) << "the end byte";
    return files;
}

TTrailer TrailerOf(const std::string& bytes) {
    TMemorySource source({bytes.data(), bytes.size()});
    return ReadTrailer(source);
}

class VolumesTest : public TArchiveTest {
protected:
    void SetUp() override {
        source_ = Root() / "src";
        fs::create_directories(source_);
        fs::create_directories(Root() / "set");
        options_.Unreadable.RetryPause = std::chrono::milliseconds(1);
    }

    fs::path First() const { return Root() / "set" / "261218 120000.bck"; }

    bool Run(int type, TBackupFile& file) {
        return file.Backup(Sjis(First()), Sjis(source_), "*.*", "", type, options_);
    }
    bool Run(int type) {
        TBackupFile file(feedback_);
        return Run(type, file);
    }

    // The run's volume files, in order.
    std::vector<fs::path> Volumes() const {
        std::vector<fs::path> volumes;
        for (const TRunVolume& volume : FindRunVolumes(First()).Volumes) volumes.push_back(volume.Path);
        return volumes;
    }

    // Everything in the set folder: a failed run leaves nothing, not even a hidden file.
    std::vector<std::string> InSetFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root() / "set")) names.push_back(entry.path().filename());
        return names;
    }

    fs::path source_;
    TBackupOptions options_;
    TFakeRunFeedback feedback_;
};

// The bytes a stored record of this name and content takes, and what closes a volume of `records` records.
int64_t StoredLength(const std::string& name, std::size_t size) { return 35 + name.size() + size; }
int64_t Closing(std::size_t records) {
    return 1 + kTrailerFixedLength + kVolumeMarkLength + kTrailerEntryLength * static_cast<int64_t>(records);
}

TEST_F(VolumesTest, EachVolumeHoldsWhatFitsItsLimitAndReadsAsAnArchiveOfItsOwn) {
    const std::string a(1000, 'a'), b(1200, 'b'), c(900, 'c');
    WriteFile(source_ / "a.txt", a);
    WriteFile(source_ / "b.txt", b);
    WriteFile(source_ / "c.txt", c);
    const int64_t twoFit = StoredLength("a.txt", a.size()) + StoredLength("b.txt", b.size()) + Closing(2);
    const std::string big = RandomBytes(5000, 7);
    const struct Case {
        const char* what;
        int64_t limit;
        std::vector<std::vector<std::string>> volumes;
        bool bigFile = false;
    } cases[] = {
        {"the second record just fits", twoFit, {{"a.txt", "b.txt"}, {"c.txt"}}},
        {"the second record just does not", twoFit - 1, {{"a.txt"}, {"b.txt", "c.txt"}}},
        {"all in one", 1 << 20, {{"a.txt", "b.txt", "c.txt"}}},
        {"a record larger than the limit alone", 3000, {{"a.txt", "b.txt"}, {"big.bin"}, {"c.txt"}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove_all(Root() / "set");
        fs::create_directories(Root() / "set");
        fs::remove(source_ / "big.bin");
        if (test.bigFile) WriteFile(source_ / "big.bin", big);
        options_.VolumeLimit = test.limit;
        ASSERT_TRUE(Run(0)) << Utf8(feedback_.Report);
        const std::vector<fs::path> volumes = Volumes();
        ASSERT_EQ(volumes.size(), test.volumes.size());
        EXPECT_EQ(InSetFolder().size(), volumes.size()) << "nothing else is left";
        TContentHash firstSeal;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const std::string bytes = ReadFile(volumes[i]);
            const std::map<std::string, std::string> held = ParsedStored(bytes);
            std::vector<std::string> names;
            for (const auto& [name, data] : held) {
                names.push_back(name);
                EXPECT_EQ(data, ReadFile(source_ / name));
            }
            std::vector<std::string> expected = test.volumes[i];
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
            if (held.size() > 1) {
                EXPECT_LE(static_cast<int64_t>(bytes.size()), test.limit);
            }
            const TTrailer trailer = TrailerOf(bytes);
            ASSERT_EQ(trailer.Status, TrailerStatus::Valid) << Utf8(trailer.Problem);
            if (volumes.size() == 1) {
                EXPECT_FALSE(trailer.Volume) << "a run of one archive is written as before";
                continue;
            }
            ASSERT_TRUE(trailer.Volume);
            EXPECT_EQ(trailer.Volume->Number, i + 1);
            EXPECT_EQ(trailer.Volume->Last, i + 1 == volumes.size());
            if (i == 0) firstSeal = trailer.Seal;
            EXPECT_EQ(trailer.Volume->FirstSeal, i == 0 ? TContentHash{} : firstSeal);
            // Alone, through the program's own restore, it gives exactly its files.
            const fs::path target = Root() / "alone" / test.what / std::to_string(i + 1);
            TFakeRunFeedback quiet;
            TBackupFile reader(quiet);
            const std::unique_ptr<TByteSource> alone = OpenArchiveFile(volumes[i]);
            ASSERT_TRUE(alone);
            ASSERT_TRUE(reader.Restore(*alone, Sjis(target))) << Utf8(quiet.Report);
            std::vector<std::string> restored;
            for (const auto& entry : fs::directory_iterator(target)) restored.push_back(entry.path().filename());
            std::sort(restored.begin(), restored.end());
            EXPECT_EQ(restored, expected);
        }
        EXPECT_TRUE(FindRunVolumes(First()).Complete);
    }
}

// Packed records take their exact length, not their bound: compressible files
// that could each fill a volume by their size share one.
TEST_F(VolumesTest, PackedRecordsSmallerThanTheirBoundFillTheVolume) {
    for (int i = 0; i < 12; ++i) WriteFile(source_ / ("f" + std::to_string(i) + ".txt"), std::string(2000, 'x'));
    options_.VolumeLimit = 4096;
    ASSERT_TRUE(Run(3)) << Utf8(feedback_.Report);
    const std::vector<fs::path> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 1u) << "twelve packed files of 2,000 bytes fit 4 KiB";
    EXPECT_EQ(Records(volumes[0]).size(), 12u);

    // Incompressible ones take a volume each, and no volume passes the limit.
    for (int i = 0; i < 6; ++i) WriteFile(source_ / ("f" + std::to_string(i) + ".txt"), RandomBytes(2000, i));
    fs::remove_all(Root() / "set");
    fs::create_directories(Root() / "set");
    ASSERT_TRUE(Run(3)) << Utf8(feedback_.Report);
    std::size_t records = 0;
    for (const fs::path& volume : Volumes()) {
        EXPECT_LE(fs::file_size(volume), 4096u);
        records += Records(volume).size();
    }
    EXPECT_EQ(records, 12u);
    EXPECT_GE(Volumes().size(), 4u);
}

// A restore or verify given the first volume reads the run's volumes in order;
// a missing or damaged one is named, and the others are still restored.
TEST_F(VolumesTest, ARunRestoresFromItsFirstVolumeAndAMissingOrDamagedOneCostsOnlyItsFiles) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) WriteFile(source_ / name, RandomBytes(1500, name[0]));
    options_.VolumeLimit = 2000;
    ASSERT_TRUE(Run(0)) << Utf8(feedback_.Report);
    const std::vector<fs::path> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 4u);
    auto restored = [&](const char* into, bool expected) {
        TFakeRunFeedback quiet;
        TBackupFile reader(quiet);
        EXPECT_EQ(reader.Restore(Sjis(First()), Sjis(Root() / into)), expected) << Utf8(quiet.Report);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root() / into)) {
            names.push_back(entry.path().filename());
            EXPECT_EQ(ReadFile(entry.path()), ReadFile(source_ / entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return std::make_pair(names, reader.FailureReason());
    };
    EXPECT_EQ(restored("whole", true).first, (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
    TFakeRunFeedback quiet;
    TBackupFile verifier(quiet);
    EXPECT_TRUE(verifier.Verify(Sjis(First())));

    // A damaged trailer anywhere makes the run's checksums damaged, whatever the last volume says;
    // one on the first still finds the whole run.
    for (const std::size_t damaged : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(damaged + 1);
        const std::string whole = ReadFile(volumes[damaged]);
        std::string bytes = whole;
        bytes[bytes.size() - 25] ^= 1;  // inside the last entry: the mark and the seal still claim the run
        WriteFile(volumes[damaged], bytes);
        TFakeRunFeedback checking;
        TBackupFile damagedVerifier(checking);
        damagedVerifier.Verify(Sjis(First()));
        EXPECT_EQ(damagedVerifier.Checksums(), TBackupFile::TChecksums::Damaged);
        EXPECT_EQ(restored(damaged == 0 ? "first-damaged" : "second-damaged", true).first.size(), 4u);
        WriteFile(volumes[damaged], whole);
    }

    fs::remove(volumes[1]);
    const auto [withoutSecond, missingReason] = restored("without-second", false);
    EXPECT_EQ(withoutSecond, (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
    EXPECT_NE(missingReason.find("261218 120000_2.bck"), std::string::npos) << Utf8(missingReason);
    EXPECT_FALSE(verifier.Verify(Sjis(First())));

    WriteFile(volumes[1], ReadFile(volumes[2]));  // another volume's bytes under the second's name
    EXPECT_NE(restored("foreign", false).second.find(SjisLiteral("このバックアップのボリュームと確かめられません")),
              std::string::npos);
    fs::remove(volumes[1]);
    fs::resize_file(volumes[2], 200);  // inside its one record
    EXPECT_EQ(restored("damaged", false).first, (std::vector<std::string>{"a.txt", "d.txt"}));
}

// Fails like a full disk in the second volume's file.
class TSecondVolumeFull : public TBackupFile {
public:
    using TBackupFile::TBackupFile;

protected:
    std::unique_ptr<TByteSink> MakeArchiveSink(TFileHandle& archive) override {
        struct TFull : TByteSink {
            bool WriteBytes(const char*, std::size_t) override { return false; }
        };
        if (++made_ == 2) return std::make_unique<TFull>();
        return TBackupFile::MakeArchiveSink(archive);
    }

private:
    int made_ = 0;
};

TEST_F(VolumesTest, ACancelOrAFullDiskInALaterVolumeLeavesNoVolume) {
    for (int i = 0; i < 6; ++i) WriteFile(source_ / ("f" + std::to_string(i) + ".bin"), RandomBytes(2000, i));
    options_.VolumeLimit = 2500;
    for (const int type : {0, 3}) {
        SCOPED_TRACE(type);
        TSecondVolumeFull full(feedback_);
        EXPECT_FALSE(Run(type, full));
        EXPECT_TRUE(InSetFolder().empty());
        EXPECT_FALSE(full.FailureReason().empty());

        feedback_ = TFakeRunFeedback();
        // Cancelled once the second volume has begun.
        feedback_.OnColor = [&](GaugeColor) {
            if (feedback_.Report.find(SjisLiteral("ボリューム 2")) != std::string::npos) feedback_.Cancelled = true;
        };
        EXPECT_FALSE(Run(type));
        EXPECT_NE(feedback_.Report.find(SjisLiteral("ボリューム 2")), std::string::npos);
        EXPECT_TRUE(InSetFolder().empty());
        feedback_ = TFakeRunFeedback();
    }
}

}  // namespace
