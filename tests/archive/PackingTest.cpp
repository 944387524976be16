// Compressed backups that pack on several cores and copy records of an
// earlier archive: whatever the earlier archive holds and however many cores
// pack, the archive and the report are those of a fresh run on one core.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveTestSupport.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "archive/PreviousArchive.h"
#include "archive/RunVolumes.h"
#include "codec/LZSHCompressor.h"

namespace {

std::string SourceText(std::size_t size, int seed) {
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "    total" + std::to_string((line * seed) % 53) + " += Step(" + std::to_string(line % 211) + ");\n";
    text.resize(size);
    return text;
}

class Packing : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        source_ = Root() / "source";
        previous_ = Root() / "set" / "261214 090000.bck";
        archive_ = Root() / "set" / "261215 090000.bck";
        fs::create_directories(archive_.parent_path());
        options_.Unreadable.RetryPause = std::chrono::milliseconds(1);
        options_.Unreadable.RetryAttempts = 1;
    }

    // More files than the pipeline keeps in flight, of every kind it treats
    // apart; a large file only where asked, as packing it is slow.
    void MakeTree(bool large = false) {
        for (int i = 0; i < 90; ++i)
            WriteFile(source_ / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i) + ".cpp"),
                      SourceText(200 + 97 * i, i));
        std::string big;
        for (int i = 0; large && i < 2100; ++i) big += SourceText(1000, 5 + i % 3);
        if (large) WriteFile(source_ / "big.txt", big);           // read as it is packed, not queued
        WriteFile(source_ / "noise.bin", RandomBytes(6000, 11));  // stored: does not shrink
        WriteFile(source_ / "empty.txt", "");
        // Rising lines make deep search trees, where the search depth of each type shows.
        std::string counting;
        for (int i = 0; i < 2000; ++i) counting += "item " + std::to_string(100000 + i) + "\n";
        WriteFile(source_ / "counting.txt", counting);
        WriteFile(source_ / "表" / "ソース.h", SourceText(4000, 7));
    }

    // The archive's bytes and the report of a run; the archive is removed again.
    std::pair<std::string, std::string> Run(int type, int cores, const fs::path& previous = {}) {
        feedback_ = TFakeRunFeedback();
        options_.Cores = cores;
        options_.PreviousArchive = previous.empty() ? "" : Sjis(previous);
        EXPECT_TRUE(file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", type, options_)) << Utf8(feedback_.Report);
        std::string bytes = ReadFile(archive_);
        fs::remove(archive_);
        return {bytes, feedback_.Report};
    }

    // A repeat backup over the previous archive, on one core and on several,
    // writes the archive and the report a fresh backup writes.
    void ExpectReuseWritesTheFreshArchive() {
        // A file's first read after a write moves its access time, which the records hold.
        Run(0, 1);
        const auto fresh = Run(3, 1);
        for (int cores : {1, 3}) {
            SCOPED_TRACE(cores);
            const auto reused = Run(3, cores, previous_);
            EXPECT_TRUE(reused.first == fresh.first) << "archive differs";
            EXPECT_EQ(Utf8(reused.second), Utf8(fresh.second));
        }
    }

    void WritePrevious(int type) {
        options_.Cores = 0;
        options_.PreviousArchive.clear();
        ASSERT_TRUE(file_.Backup(Sjis(previous_), Sjis(source_), "*.*", "", type, options_));
    }

    fs::path source_;
    fs::path previous_;
    fs::path archive_;
    TFakeRunFeedback feedback_;
    TBackupFile file_{feedback_};
    TBackupOptions options_;
};

TEST_F(Packing, EveryEarlierArchiveAndCoreCountGivesTheFreshSingleCoreArchive) {
    struct Case {
        const char* what;
        int previousType;  // -1: no earlier archive
        std::function<void(const fs::path& source, const fs::path& previous)> change;
        bool large = false;
    };
    auto rewrite = [](const fs::path& path, const std::function<void(std::string&)>& edit) {
        std::string bytes = ReadFile(path);
        edit(bytes);
        WriteFile(path, bytes);
    };
    const Case cases[] = {
        {"unchanged", 3, nullptr, true},
        {"one changed byte", 3,
         [&](const fs::path& s, const fs::path&) {
             rewrite(s / "d1" / "f40.cpp", [](std::string& b) { b[b.size() / 2] ^= 1; });
             rewrite(s / "big.txt", [](std::string& b) { b[2000000] ^= 1; });
             rewrite(s / "noise.bin", [](std::string& b) { b[0] ^= 1; });
         },
         true},
        {"changed size", 3,
         [&](const fs::path& s, const fs::path&) {
             rewrite(s / "d2" / "f8.cpp", [](std::string& b) { b += "\n"; });
             rewrite(s / "big.txt", [](std::string& b) { b.pop_back(); });
         },
         true},
        {"renamed", 3,
         [](const fs::path& s, const fs::path&) { fs::rename(s / "d0" / "f3.cpp", s / "d0" / "g3.cpp"); }},
        {"earlier archive of another type", 1, nullptr},
        {"earlier archive cut short", 3,
         [&](const fs::path&, const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"earlier streams overwritten", 3,
         [&](const fs::path&, const fs::path& p) {
             rewrite(p, [](std::string& b) {
                 // Record data only, so the record heads still read: every 40th byte past the first records.
                 for (std::size_t i = 4096; i + 1 < b.size(); i += 40) b[i] = static_cast<char>(~b[i]);
             });
         }},
        {"no earlier archive", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source_);
        fs::remove(previous_);
        MakeTree(c.large);
        if (c.previousType >= 0) WritePrevious(c.previousType);
        if (c.change) c.change(source_, previous_);
        ExpectReuseWritesTheFreshArchive();
    }
}

// A file known from an earlier run goes straight to its record: whatever the
// run's type, whichever of its volumes holds the record and whatever is
// asked, the record there stands in exactly where a look by name finds it,
// and nowhere else.
TEST_F(Packing, ARecordAtItsKnownOffsetStandsInWhereALookByNameFindsIt) {
    MakeTree();
    auto same = [](const std::optional<TPreviousRecord>& at, const TPreviousRecord* found) {
        if (!at || !found) return !at && !found;
        return at->Volume == found->Volume && at->DataOffset == found->DataOffset &&
               at->DataLength == found->DataLength && at->Method == found->Method && at->Checksums &&
               found->Checksums && at->Checksums->Hash == found->Checksums->Hash &&
               at->Checksums->Data == found->Checksums->Data;
    };
    for (const int64_t limit : {int64_t{32768}, kFormatLimit}) {
        for (int written : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(written) + " in volumes of " + std::to_string(limit));
            fs::remove_all(previous_.parent_path());
            fs::create_directories(previous_.parent_path());
            options_.VolumeLimit = limit;
            ASSERT_NO_FATAL_FAILURE(WritePrevious(written));
            const TRunVolumes run = FindRunVolumes(previous_);
            const auto volumes = static_cast<uint32_t>(run.Volumes.size());
            EXPECT_EQ(volumes >= 3, limit < kFormatLimit);
            // Looks by name change nothing: one archive answers them all.
            TPreviousArchive byName[5];
            for (TPreviousArchive& archive : byName) ASSERT_TRUE(archive.Open(previous_));
            int standing = 0;
            for (const TRunVolume& volume : run.Volumes) {
                TArchiveReader reader;
                ASSERT_TRUE(reader.Open(volume.Path));
                TArchiveRecord record;
                while (reader.Next(record) == ReadStatus::Record && reader.SkipData()) {
                    for (int type = 0; type <= 4; ++type) {
                        TPreviousArchive byOffset;
                        ASSERT_TRUE(byOffset.Open(previous_));
                        const auto at = byOffset.RecordAt(volume.Number, record.Offset, record.Name, record.Size, type);
                        EXPECT_TRUE(same(at, byName[type].Find(record.Name, record.Size, type)))
                            << record.Name << " " << type;
                        standing += at ? 1 : 0;
                        EXPECT_FALSE(
                            byOffset.RecordAt(volume.Number, record.Offset, record.Name + "x", record.Size, type));
                        EXPECT_FALSE(
                            byOffset.RecordAt(volume.Number, record.Offset, record.Name, record.Size + 1, type));
                        EXPECT_FALSE(
                            byOffset.RecordAt(volume.Number, record.Offset + 1, record.Name, record.Size, type));
                        if (volumes > 1) {
                            EXPECT_FALSE(byOffset.RecordAt(volume.Number % volumes + 1, record.Offset, record.Name,
                                                           record.Size, type))
                                << "the same offset in another volume";
                        }
                    }
                }
            }
            EXPECT_GT(standing, 90) << "records stand in for their own type";
        }
    }
    // Without the trailer nothing vouches for an offset; a look by name still finds the record.
    ASSERT_EQ(FindRunVolumes(previous_).Volumes.size(), 1u);
    TArchiveReader reader;
    ASSERT_TRUE(reader.Open(previous_));
    const int64_t trailerStart = reader.Trailer().Start;
    TArchiveRecord first;
    ASSERT_EQ(reader.Next(first), ReadStatus::Record);
    fs::resize_file(previous_, static_cast<uintmax_t>(trailerStart));
    TPreviousArchive bare;
    ASSERT_TRUE(bare.Open(previous_));
    EXPECT_FALSE(bare.RecordAt(1, first.Offset, first.Name, first.Size, 3));
    EXPECT_TRUE(bare.Find(first.Name, first.Size, 3));
}

// Streams of type 4 expand to the same bytes as those of type 1 but differ
// from them; relabelled as type 1, a copied record shows itself. Its
// checksums prove a relabelled record only where they were made for the new
// label: the data hash is seeded with the method.
TEST_F(Packing, AMatchingRecordIsCopiedNotPackedAgain) {
    enum class Sums { Resealed, None, AsWritten };
    const struct {
        const char* what;
        Sums sums;
        bool copied;
    } cases[] = {
        {"proven by its checksums", Sums::Resealed, true},
        {"proven by expanding it, without checksums", Sums::None, true},
        {"checksums made for another method", Sums::AsWritten, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source_);
        fs::remove(previous_);
        MakeTree();
        WritePrevious(4);
        std::string bytes = ReadFile(previous_);
        TMemorySource source(bytes);
        std::vector<TTrailerEntry> sums = ReadTrailer(source).Entries;
        std::vector<std::string> oldData;
        const auto oldRecords = Records(previous_, &oldData);
        ASSERT_EQ(sums.size(), oldRecords.size());
        for (std::size_t i = 0; i < oldRecords.size(); ++i) {
            const std::size_t method = oldRecords[i].Offset + kRecordOverhead + oldRecords[i].Name.size() - 5;
            if (bytes[method] != 4) continue;
            bytes[method] = 1;
            TContentHasher data;
            data.ResetForData(1);
            data.Update(oldData[i]);
            sums[i].Data = data.Digest();
        }
        const std::string relabelled = RecordsOf(bytes) + '\0';
        WriteFile(previous_, c.sums == Sums::Resealed ? relabelled + EncodeTrailer(sums)
                             : c.sums == Sums::None   ? relabelled
                                                      : bytes);

        file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 1, options_);
        std::vector<std::string> freshData;
        Records(archive_, &freshData);
        fs::remove(archive_);
        options_.Cores = 2;
        options_.PreviousArchive = Sjis(previous_);
        ASSERT_TRUE(file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 1, options_));
        std::vector<std::string> newData;
        const auto records = Records(archive_, &newData);
        fs::remove(archive_);
        options_.PreviousArchive.clear();
        ASSERT_EQ(newData.size(), oldData.size());
        int unlikeFresh = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_TRUE(newData[i] == (c.copied ? oldData[i] : freshData[i])) << Utf8(records[i].Name);
            unlikeFresh += oldData[i] != freshData[i] ? 1 : 0;
        }
        EXPECT_GT(unlikeFresh, 0) << "no record tells a copy from a fresh stream";
    }
}

// What a reader makes of a record's data.
std::pair<LZSHStatus, std::vector<uint8_t>> Expand(const std::string& data, int32_t size) {
    TLZSHCompressor codec;
    LZSHMemoryReader reader(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    LZSHVectorWriter writer;
    const LZSHStatus status = codec.Decode(writer, reader, {static_cast<int64_t>(data.size()), size, {}});
    return {status, writer.bytes};
}

// No reader needs the bits after a stream's end marker, nor bytes after the
// stream: damage there expands to the same file, but a copy of it is not
// the record a fresh run writes.
TEST_F(Packing, ARecordThatEndsUnlikeAFreshStreamIsPackedAgain) {
    struct Case {
        const char* what;
        // Damages a record's data where no reader sees it; false when it finds no such place.
        std::function<bool(std::string& data, int32_t size)> damage;
        // Whether the previous archive keeps its checksums, which then prove
        // each record's data; without them (as one written elsewhere, and
        // where the records move) the data is expanded.
        bool checksums;
    };
    auto bitAfterTheEndMarker = [](std::string& data, int32_t size) {
        const auto whole = Expand(data, size);
        for (int bit = 7; bit >= 0; --bit) {
            data.back() = static_cast<char>(data.back() ^ (1 << bit));
            if (Expand(data, size) == whole) return true;
            data.back() = static_cast<char>(data.back() ^ (1 << bit));
        }
        return false;
    };
    const Case cases[] = {
        {"a bit after the end marker", bitAfterTheEndMarker, true},
        {"a bit after the end marker, without checksums", bitAfterTheEndMarker, false},
        {"a byte after the stream",
         [](std::string& data, int32_t) {
             data += '\0';
             return true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source_);
        fs::remove(previous_);
        MakeTree(true);
        WritePrevious(3);
        std::string bytes = ReadFile(previous_);
        const auto records = Records(previous_);
        int damaged = 0;
        // From the last record back, so a longer record moves none still to come.
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            if (record->Method == 0) continue;
            const std::size_t start = record->Offset + kRecordOverhead + record->Name.size();
            std::string data = bytes.substr(start, record->DataLength);
            if (!c.damage(data, record->Size)) continue;
            ++damaged;
            const uint32_t length = static_cast<uint32_t>(data.size());
            for (int i = 0; i < 4; ++i) bytes[start - 4 + i] = static_cast<char>(length >> (8 * i));
            bytes.replace(start, record->DataLength, data);
        }
        // The content hashes still match: the damage leaves the content as it was.
        WriteFile(previous_, c.checksums ? bytes : RecordsOf(bytes) + '\0');
        ASSERT_GT(damaged, 0);
        EXPECT_TRUE(file_.Verify(Sjis(previous_))) << "the damage shows to no reader";

        ExpectReuseWritesTheFreshArchive();
    }
}

TEST_F(Packing, CancelAtAnyPointStopsTheWorkersAndLeavesNoArchive) {
    MakeTree();
    for (int poll : {3, 20, 60, 150}) {
        SCOPED_TRACE(poll);
        feedback_ = TFakeRunFeedback();
        feedback_.CancelAtPoll = poll;
        options_.Cores = 3;
        EXPECT_FALSE(file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 3, options_));
        EXPECT_TRUE(fs::is_empty(archive_.parent_path()));
        EXPECT_TRUE(file_.FailureReason().empty());
    }
}

// The names in a report's lines, each file and each passed-over entry in the order they appear.
std::vector<std::string> ReportedNames(const std::string& report) {
    std::vector<std::string> names;
    for (std::size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at + 2)) {
        std::size_t end = report.find_first_of(" \t\r", at + 2);
        if (end > at + 2) names.push_back(report.substr(at + 2, end - at - 2));
    }
    return names;
}

TEST_F(Packing, FailuresAndPassedOverEntriesKeepTheirPlaceInTheReport) {
    MakeTree();
    // Passed over in the middle of the walk: a pipe and an excluded folder.
    ASSERT_EQ(mkfifo((source_ / "d1" / "pipe.txt").c_str(), 0600), 0);
    WriteFile(source_ / "d1" / "cache" / "x.txt", "x");
    const std::string exclude = "cache\\";
    struct Case {
        const char* what;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"nothing fails", [] {}},
        {"a file that cannot be opened", [&] { chmod((source_ / "d2" / "f5.cpp").c_str(), 0); }},
        {"a name the archive cannot hold", [&] { WriteFile(source_ / "d2" / "back\\slash.cpp", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        if (getuid() == 0 && std::string(c.what) == "a file that cannot be opened") continue;
        // Stored backups never queue: their report has today's order.
        feedback_ = TFakeRunFeedback();
        const bool stored = file_.Backup(Sjis(archive_), Sjis(source_), "*.*", exclude, 0, options_);
        const std::string expected = feedback_.Report;
        const auto storedFailures = feedback_.Failures;
        fs::remove(archive_);
        for (int cores : {1, 3}) {
            SCOPED_TRACE(cores);
            feedback_ = TFakeRunFeedback();
            options_.Cores = cores;
            EXPECT_EQ(file_.Backup(Sjis(archive_), Sjis(source_), "*.*", exclude, 3, options_), stored);
            EXPECT_EQ(ReportedNames(feedback_.Report), ReportedNames(expected));
            EXPECT_EQ(feedback_.Failures, storedFailures);
            fs::remove(archive_);
        }
        chmod((source_ / "d2" / "f5.cpp").c_str(), 0644);
        fs::remove(source_ / "d2" / "back\\slash.cpp");
    }
}

}  // namespace
