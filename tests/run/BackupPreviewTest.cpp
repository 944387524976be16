/*
 * Checks the dry run of a backup: PreviewBackup walks the source and tells what would be stored,
 * passed over or left out, where the archive would go and which old archives would be deleted. The
 * fixture holds a request and one old archive; a test builds its source tree and compares the
 * entries in the order of the walk. CompareWithNewestArchive then marks a preview's entries
 * against an archive made by the real writer, TBackupFile. The last test gives the same trees to
 * preview and writer and demands the same selection from both.
 */
#include "run/BackupPreview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>

#include "ArchiveTestSupport.h"
#include "DeepTree.h"
#include "FileTimesSupport.h"
#include "archive/BackupFile.h"
#include "run/BackupRun.h"

namespace {

using Kind = TPreviewEntry::Kind;

// A fixed clock, so archive names and ages do not depend on the day of the test. tm_year counts
// from 1900 and tm_mon from 0, so this is 15 December 2026, 12:00, and the archive is named
// "261215 120000".
std::tm Noon() {
    std::tm now{};
    now.tm_year = 2026 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 15;
    now.tm_hour = 12;
    return now;
}

class BackupPreviewTest : public TArchiveTest {
protected:
    // Src under dest is the set folder, named after the source folder. Its archive is dated two
    // weeks before Noon(), which the limit of 3 takes for old; its content is no real archive. The
    // source folder itself is not made here, so a test that writes no file must create it.
    void SetUp() override {
        fs::create_directories(Root() / "dest" / "Src");
        WriteFile(Root() / "dest" / "Src" / "261201 000000.bck", "old");
        request.Source = Sjis(Root() / "Src");
        request.Dest = Sjis(Root() / "dest");
        request.IncludeMasks = "*.*";
        request.AgeLimit = {"3", 3};
    }

    // Keeps the order of the entries, so a comparison checks the order of the walk as well as the
    // selection.
    std::vector<std::pair<Kind, std::string>> Listed(const TBackupPreview& preview) const {
        std::vector<std::pair<Kind, std::string>> listed;
        for (const TPreviewEntry& entry : preview.Entries) listed.emplace_back(entry.What, entry.Name);
        return listed;
    }

    TBackupRequest request;
};

// The walk applies the masks, leaves out excluded folders and counts a name
// the archive cannot record as passed over, in the writer's order; with
// something passed over no old archive would go.
TEST_F(BackupPreviewTest, ListsWhatTheRunWouldStorePassOverAndLeaveOut) {
    WriteFile(Root() / "Src" / "b.cpp", "12345");
    WriteFile(Root() / "Src" / "a.obj", "x");
    WriteFile(Root() / "Src" / "node_modules" / "m.js", "x");
    WriteFile(Root() / "Src" / "sub" / "c.h", "123");
    // The mask with a slash at its end is for folders. The excluded folder gets an entry of its
    // own, but a file left out by a mask, such as a.obj, gets none.
    request.ExcludeMasks = "*.obj;node_modules/";
    TBackupPreview preview = PreviewBackup(request, Noon());
    EXPECT_EQ(Listed(preview),
              (std::vector<std::pair<Kind, std::string>>{
                  {Kind::Store, "b.cpp"}, {Kind::ExcludedFolder, "node_modules"}, {Kind::Store, "sub/c.h"}}));
    EXPECT_EQ(preview.Files, 2);
    // 5 bytes of b.cpp and 3 of sub/c.h; what is left out adds nothing.
    EXPECT_EQ(preview.Bytes, 8);
    EXPECT_EQ(preview.PassedOver, 0);
    EXPECT_EQ(preview.ArchivePath, Sjis(Root() / "dest" / "Src" / "261215 120000.bck"));
    ASSERT_EQ(preview.OldArchives.size(), 1u);
    EXPECT_EQ(preview.OldArchives[0].Base, "261201 000000");

    // Archive names use the backslash as separator, so a file with one in its own name cannot be
    // recorded. It sorts before b.cpp and so becomes the first entry.
    WriteFile(Root() / "Src" / "a\\b.txt", "x");
    preview = PreviewBackup(request, Noon());
    EXPECT_EQ(preview.Entries[0].What, Kind::NameNotRecordable);
    EXPECT_EQ(preview.PassedOver, 1);
    EXPECT_TRUE(preview.OldArchives.empty());
    // The archive of 261201 is as old as before; the flag tells that it is held back, not that
    // there is none.
    EXPECT_TRUE(preview.OldArchivesKept);
    EXPECT_TRUE(fs::exists(Root() / "dest" / "Src" / "261201 000000.bck")) << "a preview deletes nothing";
}

TEST_F(BackupPreviewTest, LargestFilesComeLargestFirstAndOnlyFromWhatWouldBeStored) {
    WriteFile(Root() / "Src" / "a.txt", "12");
    WriteFile(Root() / "Src" / "b.txt", "1234");
    WriteFile(Root() / "Src" / "c.txt", "12");
    // By far the largest file, so it would lead the list if excluded files were counted.
    WriteFile(Root() / "Src" / "huge.obj", std::string(100, 'x'));
    WriteFile(Root() / "Src" / "sub" / "d.txt", "123");
    request.ExcludeMasks = "*.obj";
    const TBackupPreview preview = PreviewBackup(request, Noon());
    // The result holds pointers to entries, so the names are copied out for comparison.
    auto names = [](const std::vector<const TPreviewEntry*>& entries) {
        std::vector<std::string> listed;
        for (const TPreviewEntry* entry : entries) listed.push_back(entry->Name);
        return listed;
    };
    // a.txt and c.txt both have 2 bytes. Equal sizes keep the order of the walk, so a.txt takes
    // the third place and c.txt is cut off.
    EXPECT_EQ(names(LargestFiles(preview, 3)), (std::vector<std::string>{"b.txt", "sub/d.txt", "a.txt"}));
    EXPECT_EQ(names(LargestFiles(preview)), (std::vector<std::string>{"b.txt", "sub/d.txt", "a.txt", "c.txt"}));
    EXPECT_TRUE(LargestFiles(preview, 0).empty());
}

// Told against the newest dated archive by size and last-write time; a newest
// archive that does not read to its end tells nothing.
TEST_F(BackupPreviewTest, StoredFilesAreToldNewChangedOrUnchangedSinceTheNewestArchive) {
    WriteFile(Root() / "Src" / "same.txt", "1");
    WriteFile(Root() / "Src" / "grown.txt", "1");
    WriteFile(Root() / "Src" / "sub" / "touched.txt", "1");
    TFakeRunFeedback quiet;
    TBackupFile writer(quiet);
    // A real archive, dated after the fixture's 261201 and so the newest. It must be written
    // before the changes below, which are told against it.
    ASSERT_TRUE(writer.Backup(Sjis(Root() / "dest" / "Src" / "261210 000000.bck"), request.Source, "*.*", "", 0));
    WriteFile(Root() / "Src" / "grown.txt", "12");
    TFileTimes times;
    ASSERT_TRUE(GetFileTimes(Root() / "Src" / "sub" / "touched.txt", times));
    // Only the time moves and the size stays 1 byte, so the time alone must make this file count
    // as changed.
    times.LastWrite += 10'000'000;
    ASSERT_TRUE(SetFileTimes(Root() / "Src" / "sub" / "touched.txt", times));
    WriteFile(Root() / "Src" / "new.txt", "1");

    using Since = TPreviewEntry::Since;
    // Makes a new preview on each call, because the archive is cut short between the checks.
    auto compared = [&] {
        TBackupPreview preview = PreviewBackup(request, Noon());
        CompareWithNewestArchive(preview, request);
        return preview;
    };
    auto told = [&] {
        std::map<std::string, Since> result;
        for (const TPreviewEntry& entry : compared().Entries) result[entry.Name] = entry.SinceNewest;
        return result;
    };
    EXPECT_EQ(told(), (std::map<std::string, Since>{{"grown.txt", Since::Changed},
                                                    {"new.txt", Since::New},
                                                    {"same.txt", Since::Same},
                                                    {"sub/touched.txt", Since::Changed}}));
    EXPECT_EQ(compared().NewestArchive, "261210 000000");
    // The cut archive is still the newest by name. The comparison does not fall back to the one
    // before it: entries stay Unknown and no archive is named.
    fs::resize_file(Root() / "dest" / "Src" / "261210 000000.bck", 20);
    EXPECT_EQ(told().at("same.txt"), Since::Unknown);
    EXPECT_EQ(compared().NewestArchive, "");
}

TEST_F(BackupPreviewTest, NothingToStoreDeletesNothing) {
    // The source has to exist, but empty. Deleting old archives while storing nothing would only
    // leave fewer copies.
    fs::create_directories(Root() / "Src");
    const TBackupPreview preview = PreviewBackup(request, Noon());
    EXPECT_EQ(preview.Files, 0);
    EXPECT_TRUE(preview.OldArchives.empty());
    EXPECT_TRUE(preview.OldArchivesKept);
}

// The window's preview runs on a worker it can stop: the walk ends at the
// first false from the progress call, which sees every entry as it is taken.
TEST_F(BackupPreviewTest, AStoppedWalkKeepsWhatItFoundAndLooksForNoOldArchive) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(Root() / "Src" / name, "x");
    std::vector<std::string> seen;
    const TBackupPreview preview =
        PreviewBackup(request, Noon(), [&](const TBackupPreview& sofar, const std::string& relative) {
            seen.push_back(relative);
            // The call comes after the entry is added, so the preview so far already holds the one
            // being reported.
            EXPECT_EQ(sofar.Entries.size(), seen.size());
            // True for the first entry and false for the second, so c.txt is never reached.
            return seen.size() < 2;
        });
    EXPECT_TRUE(preview.Stopped);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Listed(preview).size(), 2u);
    EXPECT_TRUE(preview.OldArchives.empty());
    // A stopped walk did not get as far as the old archives, so it cannot say that any were kept.
    EXPECT_FALSE(preview.OldArchivesKept);
    EXPECT_FALSE(
        PreviewBackup(request, Noon(), [](const TBackupPreview&, const std::string&) { return true; }).Stopped);
}

// The set folder inside the source is never walked into.
TEST_F(BackupPreviewTest, TheRunsOwnSetFolderIsLeftOut) {
    WriteFile(Root() / "Src" / "a.txt", "x");
    fs::create_directories(Root() / "Src" / "Src");
    // With the source's own folder as the destination, the set folder is Src inside Src. Walking
    // into it would store the set's archives in the new one.
    request.Dest = Sjis(Root() / "Src");
    const TBackupPreview preview = PreviewBackup(request, Noon());
    EXPECT_EQ(Listed(preview),
              (std::vector<std::pair<Kind, std::string>>{{Kind::Store, "a.txt"}, {Kind::SetFolder, "Src"}}));
}

// Links and work files are judged as the writer judges them: a link counts
// as its file only inside the source, no link to a folder is entered, and
// none of them keeps the old archives.
TEST_F(BackupPreviewTest, LinksAndWorkFilesAreJudgedAsTheRunJudgesThem) {
    const fs::path source = Root() / "Src";
    WriteFile(source / "sub" / "real.txt", "real");
    // A work file leaves no entry at all, not even as passed over.
    WriteFile(source / ".real.txt.sorvane-Ab12Cd", "in part");
    WriteFile(Root() / "outside" / "shadow", "secret");
    // The letters a to e at the front of the link names fix their place in the walk, ahead of the
    // folder sub.
    fs::create_symlink("sub/real.txt", source / "a-inside.txt");
    fs::create_symlink(Root() / "outside" / "shadow", source / "b-shadow");
    fs::create_symlink("missing", source / "c-dangling");
    fs::create_symlink(Root() / "outside", source / "d-etc");
    // This folder lies inside the source and its link is still not entered, or real.txt would be
    // stored once more through it.
    fs::create_symlink("sub", source / "e-sub");
    const TBackupPreview preview = PreviewBackup(request, Noon());
    EXPECT_EQ(Listed(preview), (std::vector<std::pair<Kind, std::string>>{{Kind::Store, "a-inside.txt"},
                                                                          {Kind::LinkOutside, "b-shadow"},
                                                                          {Kind::LinkNowhere, "c-dangling"},
                                                                          {Kind::FolderLink, "d-etc"},
                                                                          {Kind::FolderLink, "e-sub"},
                                                                          {Kind::Store, "sub/real.txt"}}));
    // The 4 bytes of real.txt count twice, once through a-inside.txt and once as the file itself.
    EXPECT_EQ(preview.Bytes, 8);
    EXPECT_EQ(preview.PassedOver, 0);
    EXPECT_EQ(preview.OldArchives.size(), 1u);
}

// The preview is the run's own selection: on a table of trees and masks, the
// files it would store are the records a backup writes, in their order, and
// it passes over as many entries as the run does.
TEST_F(BackupPreviewTest, TakesExactlyWhatTheBackupStoresAndPassesOver) {
    struct Case {
        const char* what;
        // The deep tree is handed back to the caller, so that it lives until both the preview and
        // the backup have walked it.
        std::function<void(const fs::path& source, std::unique_ptr<TDeepTree>& deep)> make;
        std::string include;
        std::string exclude;
        bool destInSource = false;
    };
    // Rows give no expected list, since the writer's records are the measure. By the masks of the
    // first row a.cpp, sub/c.h and sub/deep/d.cpp remain, while e.txt matches no include mask.
    const Case cases[] = {
        {"masks and folder masks",
         [](const fs::path& source, std::unique_ptr<TDeepTree>&) {
             WriteFile(source / "a.cpp", "a");
             WriteFile(source / "b.obj", "b");
             WriteFile(source / "node_modules" / "m.cpp", "m");
             WriteFile(source / "sub" / "c.h", "c");
             WriteFile(source / "sub" / "deep" / "d.cpp", "d");
             WriteFile(source / "sub" / "deep" / "e.txt", "e");
         },
         "*.cpp;*.h", "*.obj;node_modules/"},
        {"links, work files, a pipe and the set folder",
         [](const fs::path& source, std::unique_ptr<TDeepTree>&) {
             WriteFile(source / "sub" / "real.txt", "real");
             WriteFile(source / ".real.txt.sorvane-Ab12Cd", "in part");
             WriteFile(source.parent_path() / "outside" / "o.txt", "o");
             fs::create_symlink("sub/real.txt", source / "inside.txt");
             fs::create_symlink(source.parent_path() / "outside" / "o.txt", source / "out.txt");
             fs::create_symlink("missing", source / "dangling.txt");
             fs::create_symlink("sub", source / "sublink");
             // Opening a pipe for reading can wait for a writer without end, so it has to be known
             // by its type and not by trying to read it.
             ASSERT_EQ(mkfifo((source / "pipe.txt").c_str(), 0600), 0);
             fs::create_directories(source / "Src" / "Src");
         },
         "*.*", "", true},
        {"names the archive cannot record",
         [](const fs::path& source, std::unique_ptr<TDeepTree>& deep) {
             WriteFile(source / "a\\b.txt", "x");
             // A character of four UTF-8 bytes, which Shift-JIS has no code for.
             WriteFile(source / "\xF0\x9F\x98\x80.txt", "x");
             WriteFile(source / "ok.txt", "x");
             deep = std::make_unique<TDeepTree>(source, 140, std::string(250, 'd'), "deep.txt", "bottom");
         },
         "*.*", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root() / "Src");
        // Removes the fixture's archive and those of earlier rows, so each row starts from the
        // same state.
        fs::remove_all(Root() / "dest" / "Src");
        fs::create_directories(Root() / "Src");
        std::unique_ptr<TDeepTree> deep;
        c.make(Root() / "Src", deep);
        request.Dest = Sjis(Root() / (c.destInSource ? "Src" : "dest"));
        request.IncludeMasks = c.include;
        request.ExcludeMasks = c.exclude;
        const TBackupPreview preview = PreviewBackup(request, Noon());
        // ArchiveName is the name in the form the records use; Name has forward slashes and would
        // not match them below the top folder.
        std::vector<std::string> previewed;
        for (const TPreviewEntry& entry : preview.Entries)
            if (entry.What == Kind::Store) previewed.push_back(entry.ArchiveName);

        TFakeRunFeedback quiet;
        // A new writer for each row, so its count of entries passed over belongs to this row
        // alone.
        TBackupFile writer(quiet);
        TBackupOptions options;
        // Lets the writer go on past entries it cannot store, so that its count can be compared
        // with the preview's.
        options.Unreadable.SkipUnreadable = true;
        // Where the preview says the run would write, so the run leaves out the same set folder.
        const fs::path archive = Utf8(preview.ArchivePath);
        // The writer is called directly and the set folder was removed above, so it is made here.
        fs::create_directories(archive.parent_path());
        ASSERT_TRUE(writer.Backup(preview.ArchivePath, request.Source, c.include, c.exclude, 0, options))
            << Utf8(quiet.Report);
        EXPECT_EQ(previewed, RecordNames(archive));
        EXPECT_EQ(preview.PassedOver, writer.PassedOver());
        // Two empty lists would be equal too, and the row would then prove nothing.
        EXPECT_FALSE(previewed.empty());
    }
}

}  // namespace
