// Compressed records through the archive object: which files end up packed,
// what the report says, and how restore and verify treat packed streams,
// whole and damaged.
#include <gtest/gtest.h>

#include <cstdio>

#include "ArchiveTestSupport.h"
#include "FileTimesSupport.h"
#include "archive/BackupFile.h"
#include "util/NumberFormat.h"

namespace {

std::string SourceLikeText(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "    int value" + std::to_string(line % 97) + " = Compute(" + std::to_string(line) + ");\n";
    text.resize(size);
    return text;
}

class CompressedRecord : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        source_ = Root() / "source";
        target_ = Root() / "target";
        archive_ = Root() / "out" / "archive.bck";
        fs::create_directories(archive_.parent_path());
        fs::create_directories(target_);
    }
    // Each run writes a fresh archive: the backup never replaces an existing file.
    bool Backup(int type) {
        fs::remove(archive_);
        return file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", type, options_);
    }
    bool Restore() { return file_.Restore(Sjis(archive_), Sjis(target_)); }

    fs::path source_;
    fs::path target_;
    fs::path archive_;
    TFakeRunFeedback feedback_;
    TBackupFile file_{feedback_};
    TBackupOptions options_;
};

TEST_F(CompressedRecord, EveryTypeRoundTripsAndStoresWhatDoesNotShrink) {
    struct File {
        std::string name;
        std::string content;
        bool packed;
    };
    const std::vector<File> files = {
        {"text.cpp", SourceLikeText(200000), true},
        {"表/ソ.h", SourceLikeText(3000), true},
        {"same.bin", std::string(1 << 20, 'z'), true},
        {"random.bin", RandomBytes(70000, 7), false},
        {"empty.txt", "", false},
        {"one.txt", "x", false},
    };
    for (const File& f : files) WriteFile(source_ / f.name, f.content);
    TFileTimes times{0, FileTimeFromUnix(1000000000, 0), FileTimeFromUnix(1083502466, 500000000)};
    for (const File& f : files) ASSERT_TRUE(SetFileTimes(source_ / f.name, times));

    for (int type : {1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(Backup(type));
        std::vector<std::string> names;
        for (const TArchiveRecord& record : Records(archive_)) {
            names.push_back(Utf8(record.Name));
            auto f = std::find_if(files.begin(), files.end(), [&](const File& file) {
                std::string name = file.name;
                std::replace(name.begin(), name.end(), '/', '\\');
                return name == Utf8(record.Name);
            });
            ASSERT_NE(f, files.end()) << Utf8(record.Name);
            EXPECT_EQ(record.Method, f->packed ? type : 0) << f->name;
            if (f->packed)
                EXPECT_LT(record.DataLength, record.Size) << f->name;
            else
                EXPECT_EQ(record.DataLength, record.Size) << f->name;
        }
        EXPECT_EQ(names.size(), files.size());

        fs::remove_all(target_);
        fs::create_directories(target_);
        feedback_ = TFakeRunFeedback();
        ASSERT_TRUE(Restore());
        EXPECT_TRUE(feedback_.Failures.empty());
        for (const File& f : files) {
            SCOPED_TRACE(f.name);
            TFileTimes back;
            ASSERT_TRUE(GetFileTimes(target_ / f.name, back));
            EXPECT_EQ(back.LastWrite, times.LastWrite);
            EXPECT_TRUE(ReadFile(target_ / f.name) == f.content);
        }
        EXPECT_TRUE(file_.Verify(Sjis(archive_)));
    }
}

TEST_F(CompressedRecord, ReportShowsPackedSizeAndRatioAndGaugeColoursFollowThePhase) {
    WriteFile(source_ / "a.txt", SourceLikeText(10000));
    WriteFile(source_ / "b.bin", RandomBytes(5000, 7));
    ASSERT_TRUE(Backup(3));
    auto records = Records(archive_);
    ASSERT_EQ(records.size(), 2u);
    const int packed = records[0].DataLength;
    std::string expected = "\r\na.txt \t(" + FormatThousands(packed, 3) + "/10,000)  [" +
                           FormatFixed(packed * 100.0 / 10000) + "%]" + "\r\nb.bin \t(5,000)  " +
                           SjisLiteral("[無圧縮]");
    EXPECT_NE(feedback_.Report.find(expected), std::string::npos) << Utf8(feedback_.Report);
    // Each file starts blue; compression turns it navy; the file that did not shrink goes back to blue.
    const std::vector<GaugeColor> backup = {GaugeColor::Blue, GaugeColor::Navy, GaugeColor::Blue, GaugeColor::Navy,
                                            GaugeColor::Blue};
    EXPECT_EQ(feedback_.Colors, backup);

    feedback_ = TFakeRunFeedback();
    ASSERT_TRUE(Restore());
    const std::vector<GaugeColor> restore = {GaugeColor::Maroon, GaugeColor::Red};
    EXPECT_EQ(feedback_.Colors, restore);
}

TEST_F(CompressedRecord, DamagedStreamCostsOnlyItsFileAndTheRestoreGoesOn) {
    WriteFile(source_ / "a.txt", SourceLikeText(50000));
    WriteFile(source_ / "b.txt", SourceLikeText(20000));
    ASSERT_TRUE(Backup(3));
    auto records = Records(archive_);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].Method, 3);
    // Overwrite the first packed stream, keeping its length, so the archive's framing stays intact.
    std::string bytes = ReadFile(archive_);
    const std::size_t dataStart = kRecordOverhead + records[0].Name.size();
    for (std::size_t i = dataStart; i < dataStart + static_cast<std::size_t>(records[0].DataLength); ++i)
        bytes[i] = '\xFF';
    WriteFile(archive_, bytes);

    EXPECT_FALSE(Restore());
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    EXPECT_NE(Utf8(feedback_.Failures[0].second).find("a.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(target_ / "a.txt")) << "a part of a file never takes its place";
    EXPECT_EQ(ReadFile(target_ / "b.txt"), SourceLikeText(20000));

    feedback_ = TFakeRunFeedback();
    EXPECT_FALSE(file_.Verify(Sjis(archive_)));
    EXPECT_EQ(feedback_.Failures.size(), 1u);
}

TEST_F(CompressedRecord, FileDataHookSeesEachRecordedByteOnceInOrder) {
    const std::string random = RandomBytes(5000, 7);
    const std::string text = SourceLikeText(300000);
    WriteFile(source_ / "a.cpp", text);
    WriteFile(source_ / "b.bin", random);
    WriteFile(source_ / "c.txt", "");
    struct Case {
        int type;
        std::vector<int> methods;  // of the three records
    };
    // Under type 1 the random file is packed first and then, as it does not
    // shrink, read again to be stored.
    const Case cases[] = {{0, {0, 0, 0}}, {1, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::string> seen;
        options_.OnProcessFileChange = [&](TBackupFile&) { seen.emplace_back(); };
        options_.OnFileData = [&](std::span<const char> bytes) {
            ASSERT_FALSE(seen.empty());
            seen.back().append(bytes.data(), bytes.size());
        };
        ASSERT_TRUE(Backup(c.type));
        std::vector<int> methods;
        for (const TArchiveRecord& record : Records(archive_)) methods.push_back(record.Method);
        EXPECT_EQ(methods, c.methods);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen[0] == text);
        EXPECT_TRUE(seen[1] == random);
        EXPECT_EQ(seen[2], "");
    }
}

TEST_F(CompressedRecord, FileDataHookCountsTheZerosOfAFileThatShrank) {
    WriteFile(source_ / "moving.txt", SourceLikeText(100000));
    // The colour is set once the file is open and its size recorded.
    feedback_.OnColor = [&](GaugeColor) { fs::resize_file(source_ / "moving.txt", 10); };
    std::string seen;
    options_.OnFileData = [&](std::span<const char> bytes) { seen.append(bytes.data(), bytes.size()); };
    ASSERT_TRUE(Backup(1));
    EXPECT_TRUE(seen == SourceLikeText(10) + std::string(99990, '\0'));
}

// A file too large to be queued is read once to be packed and, when that
// does not make it smaller, again to be stored: the checksum is of the bytes
// stored, even where the file changed between the two reads.
TEST_F(CompressedRecord, AFileChangedBetweenPackingAndStoringHasTheChecksumOfWhatWasStored) {
    const std::string first = RandomBytes(3 << 20, 1);
    WriteFile(source_ / "noise.bin", first);
    int blue = 0;
    feedback_.OnColor = [&](GaugeColor color) {
        // Blue again once the packed stream is given up: the file is rewound, about to be stored.
        if (color == GaugeColor::Blue && ++blue == 2) WriteFile(source_ / "noise.bin", RandomBytes(3 << 20, 2));
    };
    ASSERT_TRUE(Backup(1));
    ASSERT_EQ(blue, 2);
    std::vector<std::string> data;
    Records(archive_, &data);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(data[0] == RandomBytes(3 << 20, 2)) << "the second read is stored";
    EXPECT_TRUE(file_.Verify(Sjis(archive_))) << Utf8(file_.FailureReason());
    EXPECT_EQ(file_.Checksums(), TBackupFile::TChecksums::Matched);
}

TEST_F(CompressedRecord, CancelWhileCompressingLeavesNoArchive) {
    WriteFile(source_ / "a.txt", SourceLikeText(100000));
    feedback_.OnColor = [&](GaugeColor color) {
        if (color == GaugeColor::Navy) feedback_.Cancelled = true;
    };
    EXPECT_FALSE(Backup(3));
    EXPECT_TRUE(fs::is_empty(archive_.parent_path()));
}

}  // namespace
