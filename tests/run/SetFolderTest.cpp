/*
 * Pins down how a backup run names its folder and archives and which earlier archives it deletes.
 * The naming tests compare plain strings; the deletion tests fill a scratch folder, pass a fixed
 * time as now so that no result depends on the clock, and compare what is left with an expected
 * set. Age comes from the date in a file's name, so empty files serve as archives. Paths go in as
 * Shift-JIS, while the folder is read back through native paths.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ArchiveTestSupport.h"
#include "FakeVolumes.h"
#include "run/SetFolder.h"

namespace {

// std::tm counts years from 1900 and months from 0, so 2004 and 5 are stored as 104 and 4.
// Weekday, day of year and the daylight saving flag stay 0 and nothing normalises the fields, so
// callers pass real dates.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(BackupRun, SetFolderIsDestinationPlusLeafOfSource) {
    // The leaf is what follows the source's last separator, so a source ending in one has an empty
    // leaf and yields the destination with its separator. The last case guards a Shift-JIS
    // character whose second byte is 0x5C, the code of a backslash: a search that took it for a
    // separator would split the character.
    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {{"/b/Backups", "/p/Project/Sample"}, "/b/Backups/Sample"},
        {{"/b/Backups/", "/p/Project/Sample"}, "/b/Backups/Sample"},
        {{"/b/Backups", "/p/Project/Sample/"}, "/b/Backups/"},
        {{"/b/Backups", "Sample"}, "/b/Backups/Sample"},
        {{"/b", SjisLiteral("/p/表")}, SjisLiteral("/b/表")},
    };
    for (const auto& [input, folder] : cases) EXPECT_EQ(MakeSetFolder(input.first, input.second), folder);
}

TEST(BackupRun, DotSourcesTakeTheNameOfTheFolderTheyName) {
    TScratchDir dir;
    fs::create_directories(dir.Path() / "p" / "Sample" / "sub");
    const std::string source = dir.Sjis("p/Sample");
    // A last part of one or two dots is resolved to a folder name first: Sample/sub/.. is Sample
    // again, and Sample/.. is p. Three dots, or a dot before a name, are ordinary names. The lone
    // dot depends on the working directory, so its expected value is worked out at run time.
    const std::pair<std::string, std::string> cases[] = {
        {source + "/.", "/b/Sample"},
        {source + "/sub/..", "/b/Sample"},
        {source + "/..", "/b/p"},
        {source + "/./", "/b/"},  // a final separator still means the destination itself
        {source + "/.hidden", "/b/.hidden"},
        {source + "/...", "/b/..."},
        {".", "/b/" + SjisPath(fs::current_path().filename()).value()},
    };
    for (const auto& [input, folder] : cases) EXPECT_EQ(MakeSetFolder("/b", input), folder) << input;
}

TEST(BackupRun, ArchiveNameAndPath) {
    EXPECT_EQ(MakeArchiveName(LocalTime(2004, 5, 2, 12, 54, 26)), "040502 125426");
    // Only the last two digits of the year are kept, so 2100 gives 00, and each field is padded to
    // two digits.
    EXPECT_EQ(MakeArchiveName(LocalTime(2100, 1, 9, 0, 4, 5)), "000109 000405");
    EXPECT_EQ(MakeArchivePath("/b/Sample", "040502 125426"), "/b/Sample/040502 125426.bck");
    EXPECT_EQ(MakeArchivePath("/b/", "040502 125426"), "/b/040502 125426.bck");
}

class OldArchives : public TArchiveTest {
protected:
    std::set<std::string> Remaining() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root())) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(OldArchives, DeletesByAgeAndLeavesEverythingElse) {
    const std::tm now = LocalTime(2026, 12, 15, 12, 0, 0);
    const std::string current = "261215 120000";
    const std::vector<std::string> files = {
        current + ".bck",                    // this run's archive
        "261215 115959.bck",                 // a second ago
        "261212 120000.bck",                 // exactly three days
        "261212 120001.bck",                 // a second less than three days
        "261201 080000.bck",                 // two weeks
        "040502 125426.bck",                 // 22 years
        "040502 125426.txt",                 // another extension: not an archive
        "040502 125426",                     // none
        "040502 125426.bck.part",            // a second one
        "040502 125426.BCK",                 // runs write lower case
        "040502 125426 meeting notes.docx",  // a user's file that begins with a date
        "040502125426.doc",                  // no blank
        "261216 120000.bck",                 // tomorrow
        "991231 235959.bck",                 // two-digit year in this century: the future
        "notes.bck",                         // no date
        "261315 120000.bck",                 // month 13
        "260230 120000.bck",                 // 30 February
        "261215 240000.bck",                 // hour 24
        "261201 0800.bck",                   // five fields
        "2612010800 00 extra.bck",           // digits where the blank goes
    };
    struct Case {
        int age;
        std::set<std::string> deleted;
    };
    // A limit of -1 turns deletion off. With 0 each dated archive from the past goes, but not the
    // current one, though its age equals the limit. With 3, 261212 120000 is exactly three days
    // old and goes, while 261212 120001 lacks one second and stays.
    const Case cases[] = {
        {-1, {}},
        {0, {"261215 115959.bck", "261212 120000.bck", "261212 120001.bck", "261201 080000.bck", "040502 125426.bck"}},
        {3, {"261212 120000.bck", "261201 080000.bck", "040502 125426.bck"}},
        {365, {"040502 125426.bck"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // This removes the root folder itself; create_directories on the next line brings it back
        // along with the subfolder, so it has to come before the files.
        fs::remove_all(Root());
        fs::create_directories(Root() / "261101 000000.bck");  // a directory is never deleted
        WriteFile(Root() / ".261101 000000.bck", "");          // nor a hidden file
        fs::create_symlink(Root() / ".261101 000000.bck", Root() / "261102 000000.bck");  // nor a link
        for (const std::string& name : files) WriteFile(Root() / name, "");
        std::set<std::string> announced;
        int count = DeleteOldArchives(Sjis(Root()), current, c.age, now,
                                      [&](const std::string& base) { announced.insert(base); });

        std::set<std::string> expected = {"261101 000000.bck", ".261101 000000.bck", "261102 000000.bck"};
        std::set<std::string> bases;
        for (const std::string& name : files)
            if (!c.deleted.count(name)) expected.insert(name);
        for (const std::string& name : c.deleted) bases.insert(name.substr(0, name.rfind('.')));
        EXPECT_EQ(Remaining(), expected);
        EXPECT_EQ(announced, bases);
        EXPECT_EQ(count, static_cast<int>(c.deleted.size()));
    }
}

// Dates around which a count of days with the time as a fraction puts an
// archive of exactly three days a hair under three.
TEST_F(OldArchives, ExactlyTheAgeLimitIsOldEnoughOnAnyDate) {
    const std::pair<std::tm, const char*> cases[] = {
        {LocalTime(2014, 11, 12, 0, 0, 1), "141109 000001.bck"},
        {LocalTime(2059, 9, 19, 23, 59, 59), "590916 235959.bck"},
    };
    for (const auto& [now, name] : cases) {
        SCOPED_TRACE(name);
        WriteFile(Root() / name, "");
        // An empty callback is allowed. Each case removes its own file, otherwise the 2014 archive
        // would be counted again in the 2059 case.
        EXPECT_EQ(DeleteOldArchives(Sjis(Root()), MakeArchiveName(now), 3, now, nullptr), 1);
        EXPECT_FALSE(fs::exists(Root() / name));
    }
}

// Runs of three volumes, each as old as its first volume's name says: the
// current run's, one a second old and one two weeks old; beside them a later
// volume whose first is gone and a file past an old run's last volume.
TEST_F(OldArchives, ARunsVolumesGoTogetherWhenItsFirstIsOldEnough) {
    const std::tm now = LocalTime(2026, 12, 15, 12, 0, 0);
    const std::string current = "261215 120000";
    const std::string young = "261215 115959";
    const std::string old = "261201 080000";
    // A run's first volume has no number; later ones count from _2.
    const auto volumes = [](const std::string& base) {
        return std::set<std::string>{base + ".bck", base + "_2.bck", base + "_3.bck"};
    };
    struct Case {
        int age;
        std::vector<std::string> deleted;  // runs, by their first volume's base name
    };
    const Case cases[] = {{3, {old}}, {0, {old, young}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        fs::remove_all(Root());
        for (const std::string& base : {current, young, old}) WriteFakeRun(Root() / (base + ".bck"), 3);
        WriteFakeRun(Root() / "261130 000000_2.bck", 1);
        WriteFakeRun(Root() / (old + "_4.bck"), 1);
        // Taken before any deletion; the names of deleted runs are struck from it below, so both
        // stray volumes must survive in every case.
        std::set<std::string> expected = Remaining();

        std::map<std::string, std::set<std::string>> found;
        for (const TOldArchive& archive : FindOldArchives(Sjis(Root()), current, c.age, now)) {
            std::set<std::string>& files = found[archive.Base];
            files.insert(archive.Path.filename());
            for (const TRunVolume& volume : archive.Later) files.insert(volume.Path.filename());
        }
        std::map<std::string, std::set<std::string>> runs;
        for (const std::string& base : c.deleted) runs[base] = volumes(base);
        EXPECT_EQ(found, runs) << "one entry per run, with every volume";

        std::vector<std::string> announced;
        // The result counts runs, not files: with an age of 0 six files go and 2 is returned.
        EXPECT_EQ(DeleteOldArchives(Sjis(Root()), current, c.age, now,
                                    [&](const std::string& base) { announced.push_back(base); }),
                  static_cast<int>(c.deleted.size()));
        // Sorted because the order of announcements is not fixed here; a vector rather than a set,
        // so a base announced twice would fail.
        std::sort(announced.begin(), announced.end());
        std::vector<std::string> deleted = c.deleted;
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(announced, deleted);
        for (const std::string& base : c.deleted)
            for (const std::string& name : volumes(base)) expected.erase(name);
        EXPECT_EQ(Remaining(), expected);
    }
}

TEST_F(OldArchives, PrepareFolderCreatesEveryMissingLevel) {
    PrepareFolder(Sjis(Root() / "a" / "b" / "表"));
    EXPECT_TRUE(fs::is_directory(Root() / "a" / "b" / "表"));
}

TEST(BackupRun, RunArchiveNamesAreTheOnlyOnesARunClaims) {
    for (const char* name : {"040502 125426.bck", "991231 235959.bck"}) EXPECT_TRUE(IsRunArchiveName(name)) << name;
    for (const char* name : {"040502 125426.BCK", "040502_125426.bck", "04050a 125426.bck", "040502 12542.bck",
                             "040502 125426.bck.bak", "notes.bck", ""})
        EXPECT_FALSE(IsRunArchiveName(name)) << name;
}

}  // namespace
