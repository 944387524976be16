// The file index as bytes: what is encoded decodes to the same index, and
// anything else (damage anywhere, a cut, another version, a count that its
// bytes cannot hold) decodes to nothing, so a run reads every file instead.
#include "run/FileIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// One file has a value in its last, optional field and the other has none, so both forms pass
// through Encode. StartedNs lies far after the first file's change time, which lets that file
// count as settled in the tests of Unchanged.
TFileIndex Sample() {
    TFileIndex index;
    index.SetFolder = "/home/user/Backups/Project";
    index.Archive = "261215 090000";
    index.StartedNs = 1'800'000'000'000'000'000;
    index.Files.push_back(
        {"src\\main.cpp", {{2049, 77, 1'700'000'000'123'456'789, 1'700'000'001'000'000'001}, 15, 1, 0, {1, 2}, 3}});
    index.Files.push_back({"notes.txt", {{2049, 78, 5, 6}, 4, 3, 52, {3, 4}, std::nullopt}});
    return index;
}

TEST(FileIndex, WhatIsEncodedDecodes) {
    const TFileIndex index = Sample();
    const std::optional<TFileIndex> read = TFileIndex::Decode(index.Encode());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SetFolder, index.SetFolder);
    EXPECT_EQ(read->Archive, index.Archive);
    EXPECT_EQ(read->StartedNs, index.StartedNs);
    EXPECT_EQ(read->Files, index.Files);
    // An index with nothing in it is still a valid one, to be told apart from the empty result
    // that Decode gives for bytes it refuses.
    EXPECT_TRUE(TFileIndex::Decode(TFileIndex().Encode()));
}

TEST(FileIndex, AnythingButAWholeIndexOfThisVersionDecodesToNothing) {
    const std::string good = Sample().Encode();
    auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // Changes one bit in every seventh byte. The steps are shorter than the 16 bytes of hash at
    // the end, so those are hit as well as the head and the entries.
    for (std::size_t at = 0; at < good.size(); at += 7) EXPECT_FALSE(TFileIndex::Decode(flipped(at))) << at;
    // Nothing at all, a cut ahead of the version number, half, and a single byte too few.
    for (std::size_t cut : {std::size_t{0}, std::size_t{12}, good.size() / 2, good.size() - 1})
        EXPECT_FALSE(TFileIndex::Decode(good.substr(0, cut))) << cut;
    EXPECT_FALSE(TFileIndex::Decode(good + '\0'));
    TFileIndex twice = Sample();
    // Encode writes the doubled name without complaint and with a fitting hash, so Decode has to
    // find this fault itself, and likewise the volume 0 below.
    twice.Files.push_back(twice.Files.front());
    EXPECT_FALSE(TFileIndex::Decode(twice.Encode())) << "a name listed twice";
    TFileIndex noVolume = Sample();
    noVolume.Files.back().Entry.Volume = 0;
    EXPECT_FALSE(TFileIndex::Decode(noVolume.Encode())) << "volumes count from 1";
    // Whole, but labelled with another version: the one before had no volumes, a later one is unknown.
    for (const uint32_t version : {1u, 3u}) {
        // Takes off the 16 bytes of hash, writes the version into bytes 13 to 16, lowest byte
        // first (3 becomes 3, 0, 0, 0), and adds a new hash of the result. With the old hash the
        // bytes would be refused for damage and the version would never be the reason.
        std::string bytes = good.substr(0, good.size() - 16);
        for (int i = 0; i < 4; ++i) bytes[13 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
        TContentHasher hasher;
        hasher.Update(bytes);
        const TContentHash own = hasher.Digest();
        // Low half first, and each half from its lowest byte. This has to be the layout Encode
        // uses, or the hash would not fit and the version would go untested.
        for (const uint64_t half : {own.Low, own.High})
            for (int i = 0; i < 8; ++i) bytes += static_cast<char>((half >> (8 * i)) & 0xFF);
        EXPECT_FALSE(TFileIndex::Decode(bytes)) << "version " << version;
    }
}

TEST(FileIndex, AFileIsUnchangedOnlyWithAllItsMetadataAndSettledBeforeTheIndexedRun) {
    const TFileIndex index = Sample();
    const TIndexEntry& entry = index.Files.at(0).Entry;
    const TFileFacts same{15, {}, entry.Identity};
    TFileIndex::TCursor cursor;
    // The result points into the index's own list, so addresses are compared, and it is good only
    // as long as the index is left alone.
    EXPECT_EQ(index.Unchanged("src\\main.cpp", same, cursor), &entry);
    // The whole stored name counts, with its folder; the last part alone finds nothing.
    EXPECT_EQ(index.Unchanged("main.cpp", same, cursor), nullptr);
    auto changed = [&](const std::function<void(TFileFacts&)>& change) {
        TFileFacts facts = same;
        change(facts);
        return index.Unchanged("src\\main.cpp", facts, cursor);
    };
    // Each call raises a single field by one and leaves the rest equal, so every field is shown to
    // matter by itself.
    EXPECT_EQ(changed([](TFileFacts& f) { ++f.Size; }), nullptr);
    EXPECT_EQ(changed([](TFileFacts& f) { ++f.Identity.Device; }), nullptr);
    EXPECT_EQ(changed([](TFileFacts& f) { ++f.Identity.Inode; }), nullptr);
    EXPECT_EQ(changed([](TFileFacts& f) { ++f.Identity.ModifiedNs; }), nullptr);
    EXPECT_EQ(changed([](TFileFacts& f) { ++f.Identity.ChangedNs; }), nullptr);

    TFileIndex racy = index;
    // The exact edge: a start that lies kRacyMargin after the file's change is still too close,
    // and one nanosecond more is enough. A file changed so near to the run may have been altered
    // again without its times showing it.
    racy.StartedNs = entry.Identity.ChangedNs + TFileIndex::kRacyMargin;
    EXPECT_EQ(racy.Unchanged("src\\main.cpp", same, cursor), nullptr) << "changed within the margin before the run";
    racy.StartedNs += 1;
    EXPECT_NE(racy.Unchanged("src\\main.cpp", same, cursor), nullptr);
}

// Lookups in the archive's order, in any other, and a name it lacks, each
// sequence with its own cursor, find each file's own entry.
TEST(FileIndex, FindsEveryFileWhateverTheOrderOfTheLookups) {
    TFileIndex index;
    // The size repeats the number in the name, so an entry can be checked against the name it was
    // looked up by.
    for (int i = 0; i < 5; ++i)
        index.Files.push_back({"f" + std::to_string(i), {{1, uint64_t(i), 0, 0}, i, 1, 0, {}, {}}});
    // The third order mixes in an unknown name, repeats and steps back, after which the cursor
    // must still lead to the right entries.
    const std::vector<std::vector<std::string>> orders = {{"f0", "f1", "f2", "f3", "f4"},
                                                          {"f4", "f3", "f2", "f1", "f0"},
                                                          {"f1", "new", "f2", "f2", "f0", "f4", "f3", "f3"}};
    for (const auto& order : orders) {
        TFileIndex::TCursor cursor;
        for (const std::string& name : order) {
            const TIndexEntry* found = index.Find(name, cursor);
            if (name == "new") {
                EXPECT_EQ(found, nullptr);
                continue;
            }
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->Size, std::stoi(name.substr(1))) << name;
        }
    }
}

TEST(FileIndex, IsFoundByTheSetFoldersRealPathOnly) {
    TScratchDir scratch;
    const TFileIndex index = Sample();
    const auto path = FileIndexPath(scratch.Path() / "cache", index.SetFolder);
    EXPECT_NE(path, FileIndexPath(scratch.Path() / "cache", index.SetFolder + "2"));
    ASSERT_TRUE(SaveFileIndex(path, index));
    // SaveFileIndex makes the missing folder, for its owner only. The mask drops special bits such
    // as a set-group-ID taken over from the parent.
    EXPECT_EQ((fs::status(scratch.Path() / "cache").permissions() & fs::perms::all), fs::perms::owner_all);
    ASSERT_TRUE(LoadFileIndex(path, index.SetFolder));
    EXPECT_EQ(LoadFileIndex(path, index.SetFolder)->Files, index.Files);
    // The index holds its set folder's path, and loading compares it with the one asked for, so
    // the file name alone is not relied on.
    EXPECT_FALSE(LoadFileIndex(path, "/elsewhere")) << "another set folder's index under this name";
    EXPECT_FALSE(LoadFileIndex(scratch.Path() / "missing.index", index.SetFolder));
}

}  // namespace
