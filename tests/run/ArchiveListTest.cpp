/*
 * Checks how a folder of .bck archives is listed, renamed and deleted, with the volumes of one run
 * taken as one entry. The tests fill a scratch folder, call the functions with its Shift-JIS path,
 * and compare both the answer and the files left behind. Add writes a plain file holding its own
 * name, while WriteFakeRun makes volumes that belong together; both kinds remember their first
 * name, so WrittenAs can tell a moved file from a replaced one. Table tests empty the folder
 * before each row, as the rows share one fixture.
 */
#include "run/ArchiveList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FakeVolumes.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;

// Found by the failure messages' lookup, which does not look into the unnamed namespace.
void PrintTo(const TArchiveRun& run, std::ostream* out) {
    *out << "{" << run.Name << ", " << run.Volumes << ", missing " << testing::PrintToString(run.Missing)
         << ", damaged " << testing::PrintToString(run.Damaged) << (run.LastFound ? "" : ", last not found") << "}";
}

namespace {

class ArchiveListTest : public testing::Test {
protected:
    // The functions under test take the folder as Shift-JIS bytes, while Native gives the same
    // folder as a file system path.
    std::string Folder() const { return scratch_.Sjis(); }
    fs::path Native(const char* name) const { return scratch_.Path() / name; }
    // The content is the name and nothing more, so the file has no trailer and still shows where
    // it came from after a rename.
    void Add(const char* name) const { WriteFile(Native(name), name); }

    // Takes in hidden files and folders too; a set, since a directory is read in no fixed order.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) names.insert(entry.path().filename());
        return names;
    }
    // Each file with the name it was written under (a fake volume's body, or all of what Add wrote).
    std::map<std::string, std::string> WrittenAs() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : Files()) {
            const std::string bytes = ReadFile(Native(name.c_str()));
            // The name in a fake volume ends at its first NUL. A file from Add has none, so find
            // gives npos and substr keeps the whole content.
            files[name] = bytes.substr(0, bytes.find('\0'));
        }
        return files;
    }
    // Empties the folder but keeps the folder itself, which scratch_ stands for.
    void Clear() const {
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) fs::remove_all(entry.path());
    }

private:
    TScratchDir scratch_;
};

TEST_F(ArchiveListTest, ListsVisibleRegularBckFilesByShiftJisBytes) {
    // Names that must not be listed each fail in their own way: a leading dot, another ending,
    // upper case, .bck not at the end, or Hangul that Shift-JIS cannot hold.
    for (const char* name : {"040102 090000.bck", "040101 120000.bck", "a.b.bck", "B.bck", "a.bck", "漾.bck", "ｱ.bck",
                             ".040103 080000.bck", ".bck", "notes.txt", "x.BCK", "y.bck.old", "한국.bck"})
        Add(name);
    // Both have the right ending, so only their type can keep them out. The link leads to a
    // regular file and would be listed if it were followed.
    fs::create_directory(Native("dir.bck"));
    fs::create_symlink(Native("a.bck"), Native("link.bck"));

    // Byte order puts 'B' before 'a' and the half-width ｱ (B1) before 漾 (E0 40), unlike UTF-8.
    const std::vector<std::string> expected = {"040101 120000", "040102 090000", "B",       "a",
                                               "a.b",           Sjis("ｱ"),       Sjis("漾")};
    EXPECT_EQ(ListArchiveNames(Folder()), expected);
}

TEST_F(ArchiveListTest, AMissingFolderOrAPathWithoutNativeFormListsNothing) {
    EXPECT_TRUE(ListArchiveNames(Folder() + "/missing").empty());
    // 81 is the first byte of a two-byte character with no second byte, so it converts to nothing.
    EXPECT_TRUE(ListArchiveNames("\x81").empty()) << "a path without native form";
}

TEST_F(ArchiveListTest, NewestDatedArchiveSkipsRenamedAndHiddenFiles) {
    EXPECT_EQ(NewestDatedArchive(Folder()), "");
    // "zz" sorts last but is no date. "2612150 80000" has the 13 characters of a dated name and
    // sorts after "261215 120000", so only the place of the space rules it out.
    for (const char* name : {"261214 090000.bck", "261215 080000.bck", "261215 120000.bck", "zz.bck",
                             ".261216 000000.bck", "261216 000000.txt", "2612150 80000.bck"})
        Add(name);
    EXPECT_EQ(NewestDatedArchive(Folder()), "261215 120000");
}

TEST_F(ArchiveListTest, DeleteRemovesOnlyTheNamedArchive) {
    Add("a.bck");
    // A file with the bare name shows that the ending is added before the delete.
    Add("a");
    EXPECT_TRUE(DeleteArchive(Folder(), "a"));
    EXPECT_EQ(Files(), (std::set<std::string>{"a"}));
    EXPECT_FALSE(DeleteArchive(Folder(), "a")) << "already gone";
}

TEST_F(ArchiveListTest, RenameNeverReplacesAndRefusesNamesThatAreNoFileName) {
    struct Case {
        const char* name;
        std::string newName;
        bool renamed;
    };
    // The second Shift-JIS byte of 表 is 5C, the backslash, so a search for separators byte by byte
    // would refuse this good name.
    const Case cases[] = {
        {"Japanese", Sjis("表 before"), true}, {"TakenByAHiddenFile", ".x", false},
        {"TakenByAnotherArchive", "b", false}, {"Empty", "", false},
        {"WithASeparator", "sub/c", false},    {"WithoutNativeForm", "\x87\x90", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(Native(""))) fs::remove_all(entry.path());
        for (const char* name : {"a.bck", "b.bck", ".x.bck"}) Add(name);
        // With this folder there, a rename to "sub/c" could succeed, so the refusal must come from
        // the name.
        fs::create_directory(Native("sub"));

        EXPECT_EQ(RenameArchive(Folder(), "a", c.newName), c.renamed);
        std::set<std::string> expected = {"b.bck", ".x.bck", "sub"};
        // The new name is passed in Shift-JIS but stands on disk in UTF-8.
        expected.insert(c.renamed ? Utf8(c.newName) + ".bck" : "a.bck");
        EXPECT_EQ(Files(), expected);
        EXPECT_EQ(ReadFile(Native("b.bck")), "b.bck") << "the taken name keeps its content";
    }
}

// The defaults describe a plain archive: one volume, none missing or damaged, and the last one
// found.
TArchiveRun Entry(const std::string& name, uint32_t volumes = 1, std::vector<uint32_t> missing = {},
                  std::vector<uint32_t> damaged = {}, bool lastFound = true) {
    return {name, volumes, std::move(missing), std::move(damaged), lastFound};
}

// A run of three volumes in the states a set folder can hold it, beside a
// plain archive and a file merely named as its later volume: one entry per
// run, and every file that is not the run's under its own name.
TEST_F(ArchiveListTest, ListsARunOfVolumesAsOneEntryAndEveryOtherFileUnderItsOwnName) {
    const std::string run = "261218 120000";
    // An empty suffix gives the first volume, "_2" the second.
    const auto path = [&](const std::string& suffix) { return Native((run + suffix + ".bck").c_str()); };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<TArchiveRun> runEntries;  // after the plain archive and its look-alike
    };
    // The last volume tells the length of the run: without volume 2 it still counts 3 with {2}
    // missing, but without volume 3 it counts only 2 and lastFound is false. Without the first
    // there is no run, and each later volume is listed alone.
    const Case cases[] = {
        {"Whole", [] {}, {Entry(run, 3)}},
        {"MiddleMissing", [&] { fs::remove(path("_2")); }, {Entry(run, 3, {2})}},
        {"MiddleDamaged", [&] { DamageTrailer(path("_2")); }, {Entry(run, 3, {}, {2})}},
        // Anyone's archive under a volume's name is not taken for one.
        {"NoTrailerInTheMiddle",
         [&] { WriteFile(path("_2"), std::string("plain") + '\0'); },
         {Entry(run, 3, {2}), Entry(run + "_2")}},
        {"LastMissing", [&] { fs::remove(path("_3")); }, {Entry(run, 2, {}, {}, false)}},
        {"FirstMissing", [&] { fs::remove(path("")); }, {Entry(run + "_2"), Entry(run + "_3")}},
        {"PastTheLast", [&] { WriteFakeRun(path("_4"), 1); }, {Entry(run, 3), Entry(run + "_4")}},
        {"AnotherRunsVolumeInTheMiddle",
         [&] {
             // The moved file is a real volume, but of run o. It must not fill the gap, so volume
             // 2 counts as missing and the file is listed by itself.
             WriteFakeRun(Native("o.bck"), 2, 2);
             fs::rename(Native("o_2.bck"), path("_2"));
         },
         {Entry(run, 3, {2}), Entry(run + "_2"), Entry("o")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Add("261217 090000.bck");
        Add("261217 090000_2.bck");
        WriteFakeRun(path(""), 3);
        c.change();
        // These two are dated a day before the run, so in byte order they come first in each row.
        std::vector<TArchiveRun> expected = {Entry("261217 090000"), Entry("261217 090000_2")};
        expected.insert(expected.end(), c.runEntries.begin(), c.runEntries.end());
        EXPECT_EQ(ListArchives(Folder()), expected);
    }
    EXPECT_TRUE(ListArchives(Folder() + "/missing").empty());
}

TEST_F(ArchiveListTest, NewestDatedArchiveIsTheFirstVolumeOfTheNewestRun) {
    WriteFakeRun(Native("261214 090000.bck"), 1);
    WriteFakeRun(Native("261215 120000.bck"), 3);
    Add("261216 000000_2.bck");  // a later volume without its first
    // The run of three is given by its first volume's name, without a "_3".
    EXPECT_EQ(NewestDatedArchive(Folder()), "261215 120000");
}

// A run of three, with a file past its last volume that is not the run's and
// is never touched.
TEST_F(ArchiveListTest, RenameAndDeleteActOnEveryVolumeOfARun) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<bool()> act;
        bool done;
        Files after;  // each file and the name it was written under
        std::vector<TArchiveRun> listed;
    };
    // A volume keeps its number when renamed, so r_3 becomes n_3 even where r_2 is missing, and a
    // gap does not end the work. When n_3 is taken, r and r_2 must also be left under their old
    // names, so a refused rename never splits a run. r_4 lies past the last volume and stays.
    const Case cases[] = {
        {"Rename",
         [] {},
         [&] { return RenameArchive(Folder(), "r", "n"); },
         true,
         {{"n.bck", "r.bck"}, {"n_2.bck", "r_2.bck"}, {"n_3.bck", "r_3.bck"}, {"r_4.bck", "r_4.bck"}},
         {Entry("n", 3), Entry("r_4")}},
        {"RenameWithAVolumeMissing",
         [&] { fs::remove(Native("r_2.bck")); },
         [&] { return RenameArchive(Folder(), "r", "n"); },
         true,
         {{"n.bck", "r.bck"}, {"n_3.bck", "r_3.bck"}, {"r_4.bck", "r_4.bck"}},
         {Entry("n", 3, {2}), Entry("r_4")}},
        {"RenameOntoATakenLaterName",
         [&] { Add("n_3.bck"); },
         [&] { return RenameArchive(Folder(), "r", "n"); },
         false,
         {{"n_3.bck", "n_3.bck"},
          {"r.bck", "r.bck"},
          {"r_2.bck", "r_2.bck"},
          {"r_3.bck", "r_3.bck"},
          {"r_4.bck", "r_4.bck"}},
         {Entry("n_3"), Entry("r", 3), Entry("r_4")}},
        {"Delete", [] {}, [&] { return DeleteArchive(Folder(), "r"); }, true, {{"r_4.bck", "r_4.bck"}}, {Entry("r_4")}},
        {"DeleteWithAVolumeMissing",
         [&] { fs::remove(Native("r_2.bck")); },
         [&] { return DeleteArchive(Folder(), "r"); },
         true,
         {{"r_4.bck", "r_4.bck"}},
         {Entry("r_4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        WriteFakeRun(Native("r.bck"), 3);
        Add("r_4.bck");
        // Runs after the files are written, since some rows remove one of them.
        c.before();
        EXPECT_EQ(c.act(), c.done);
        EXPECT_EQ(WrittenAs(), c.after);
        EXPECT_EQ(ListArchives(Folder()), c.listed);
    }
}

}  // namespace
