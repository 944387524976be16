/*
 * Checks the listing order, the kinds given to entries, link resolution and locks, using real
 * files in a scratch folder in every test but the first. The handle tests open a folder by path
 * once and reach what lies below it by single names relative to the handle, which is what keeps
 * links from being followed and lets them go deeper than a path can. A folder's Id tells whether
 * two handles mean the same folder, marks the root of the tree when links are resolved, and is
 * empty when the open failed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include "DeepTree.h"
#include "OrdinaryUser.h"
#include "ScratchDir.h"
#include "platform/DirectoryListing.h"

namespace fs = std::filesystem;

namespace {

TEST(ListOrder, FoldsAsciiLettersOnlyThenPutsPrefixesAndCapitalsFirst) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Letters compare as capitals first: "z" counts as 0x5A and so precedes "_" at 0x5F. Bytes
    // break a tie, which puts "A" before "a". In the 0xE0/0xC0 row, folding as in Latin-1 would
    // make the first bytes equal and let "a" before "b" decide, giving true. Equal names are not
    // less than each other, as sorting requires.
    const Case cases[] = {
        {"a", "B", true},
        {"B", "a", false},
        {"A", "a", true},  // equal without case: bytes decide
        {"a", "A", false},
        {"AB", "ab", true},
        {"ab", "AB", false},
        {"b", "ab", false},
        {"a", "ab", true},  // a prefix comes first
        {"ab", "a", false},
        {"Ab", "a", false},
        {"z", "_", true},  // letters fold to capitals, which sort before "_"
        {"_", "Z", false},
        {"[", "a", false},
        {"Z", "\x81\x40", true},  // bytes compare unsigned
        {"\xE8", "\x81", false},
        {"\xE0"
         "a",
         "\xC0"
         "b",
         false},  // no folding outside ASCII
        {"", "a", true},
        {"a", "a", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" < \"" << c.b << '"');
        EXPECT_EQ(ListOrderLess(c.a, c.b), c.less);
    }
}

TEST(DirectoryListing, IsInListOrderAndKnowsItsKinds) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    // Created out of order, so the sorted result cannot come from the order of creation.
    for (const char* name : {"b", "A", "a", "_x", "Z", "\xE8\xA1\xA8"}) WriteFile(root / name, "");
    fs::create_directories(root / "dir");
    fs::create_symlink(root / "b", root / "link");
    fs::create_symlink(root / "dir", root / "linkdir");
    fs::create_symlink(root / "none", root / "dangling");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);

    auto entries = ListDirectory(root);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.Name);
    // The capital Z still comes after the small letters, and the name with high bytes comes last.
    // This check also shows that each name is there before its kind is looked up.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "dangling", "dir", "fifo", "link", "linkdir", "Z", "_x",
                                               "\xE8\xA1\xA8"}));
    // A name that is not found yields the same pair as a FIFO, so the result is only telling for
    // names that the list contains.
    auto kind = [&](const std::string& name) {
        for (const auto& entry : *entries)
            if (entry.Name == name) return std::make_pair(entry.Kind, entry.IsLink);
        return std::make_pair(EntryKind::Other, false);
    };
    // A link takes the kind of what it leads to, with IsLink set apart from it; a link leading
    // nowhere is Other.
    EXPECT_EQ(kind("b"), std::make_pair(EntryKind::File, false));
    EXPECT_EQ(kind("dir"), std::make_pair(EntryKind::Directory, false));
    EXPECT_EQ(kind("link"), std::make_pair(EntryKind::File, true));
    EXPECT_EQ(kind("linkdir"), std::make_pair(EntryKind::Directory, true));
    EXPECT_EQ(kind("dangling"), std::make_pair(EntryKind::Other, true));
    EXPECT_EQ(kind("fifo"), std::make_pair(EntryKind::Other, false));
    EXPECT_FALSE(ListDirectory(root / "missing"));
}

// The folder a caller names may be a link; below it nothing is opened through one.
TEST(DirectoryListing, OnlyTheNamedDirectoryIsOpenedThroughALink) {
    TScratchDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    // This link leads back up to its own ancestor, so a walk that followed it would never end.
    fs::create_symlink(dir.Path() / "a", dir.Path() / "a" / "b" / "up");
    fs::create_symlink(dir.Path() / "a", dir.Path() / "named");
    WriteFile(dir.Path() / "file", "x");
    fs::create_symlink(dir.Path() / "file", dir.Path() / "a" / "b" / "file-link");

    auto a = TDirectoryHandle::Open(dir.Path() / "a").Id();
    ASSERT_TRUE(a);
    EXPECT_EQ(TDirectoryHandle::Open(dir.Path() / "named").Id(), a);
    const TDirectoryHandle b = TDirectoryHandle::Open(dir.Path() / "a" / "b");
    // Shows that Id does tell folders apart, without which the equality above would prove nothing.
    EXPECT_NE(b.Id(), a);
    EXPECT_FALSE(b.OpenDirectory("up").IsOpen());
    EXPECT_FALSE(b.OpenFile("file-link").IsOpen());
    EXPECT_FALSE(b.FileFacts("file-link")) << "a look at a name never follows its link";
    // A folder has no file facts, even when it is reached by its real name.
    EXPECT_FALSE(TDirectoryHandle::Open(dir.Path()).FileFacts("a"));
    const auto facts = TDirectoryHandle::Open(dir.Path()).FileFacts("file");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->Size, 1);
    // Opening a file as a folder fails, and so does a missing path; both show as an empty Id.
    EXPECT_FALSE(TDirectoryHandle::Open(dir.Path() / "file").Id());
    EXPECT_FALSE(TDirectoryHandle::Open(dir.Path() / "missing").Id());
    EXPECT_FALSE(TDirectoryHandle::Open(dir.Path()).OpenDirectory("file").IsOpen());
}

// Links of every sort, resolved from the tree's root and from below it: only
// an end that is a regular file whose folder lies within the tree counts as
// inside, however the way there went, and that file is opened from the
// folder the resolution returns.
TEST(DirectoryListing, ResolvedLinksTellWhetherTheirEndLiesInsideTheTree) {
    TScratchDir dir;
    const fs::path tree = dir.Path() / "tree";
    const fs::path outside = dir.Path() / "outside";
    // The files are written first because the FIFO and the links below need the folders that come
    // with them.
    WriteFile(tree / "sub" / "f.txt", "inside");
    WriteFile(outside / "secret", "outside");
    ASSERT_EQ(mkfifo((tree / "fifo").c_str(), 0600), 0);
    fs::create_symlink(outside, tree / "sub" / "out");
    // These two point at each other, so following either must be given up at some point and not go
    // on forever.
    fs::create_symlink("loop2", tree / "loop1");
    fs::create_symlink("loop1", tree / "loop2");
    fs::create_symlink("sub/f.txt", tree / "chained");
    fs::create_symlink(tree, dir.Path() / "tree-link");
    struct Case {
        std::string where;  // the folder of the link, below the tree
        std::string text;   // what the link says
        LinkEnd end;
    };
    const std::string out = outside.native();
    const std::string in = tree.native();
    // What the end is comes before where it is: a folder is Directory both within the tree and
    // outside it, and Outside is kept for files. The way there does not matter, so
    // "../outside/../tree/sub/f.txt" leaves the tree and still counts as inside.
    const Case cases[] = {
        {"", "sub/f.txt", LinkEnd::FileInside},
        {"sub", "f.txt", LinkEnd::FileInside},
        {"sub", in + "/sub/f.txt", LinkEnd::FileInside},
        {"sub", "../chained", LinkEnd::FileInside},                 // a link to a link
        {"", "../outside/../tree/sub/f.txt", LinkEnd::FileInside},  // out and back in
        {"", dir.Path().native() + "/tree-link/sub/f.txt", LinkEnd::FileInside},
        {"", out + "/secret", LinkEnd::Outside},
        {"sub", "../../outside/secret", LinkEnd::Outside},
        {"", "sub/out/secret", LinkEnd::Outside},  // out through a link to a folder
        {"", "sub", LinkEnd::Directory},
        {"sub", "..", LinkEnd::Directory},
        {"", "sub/", LinkEnd::Directory},
        {"", out, LinkEnd::Directory},
        {"", "missing", LinkEnd::Nowhere},
        {"", "sub/f.txt/below", LinkEnd::Nowhere},
        {"", "loop1", LinkEnd::Nowhere},
        {"", "fifo", LinkEnd::NotRegular},
    };
    // The tree is recognised by its Id and not by its path, so a way in through tree-link ends in
    // the same tree.
    const auto treeId = TDirectoryHandle::Open(tree).Id();
    ASSERT_TRUE(treeId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where + ": " + c.text);
        fs::create_symlink(c.text, tree / c.where / "link");
        // The folder opened here is a temporary that is gone after this statement; the result
        // carries a folder handle of its own, used below.
        const TResolvedLink link = TDirectoryHandle::Open(tree / c.where).ResolveLink("link", *treeId);
        EXPECT_EQ(link.End, c.end);
        if (c.end == LinkEnd::FileInside) {
            // OpenFile refuses links, so Name has to be the file at the very end of the chain and
            // not a link on the way.
            TFileHandle file = link.Folder.OpenFile(link.Name);
            char bytes[16];
            // The buffer is larger than either text, so reading the outside file would return 7
            // bytes instead of 6.
            ASSERT_EQ(file.Read(bytes, sizeof bytes), 6);
            EXPECT_EQ(std::string(bytes, 6), "inside");
        }
        // Takes away the link, not its target. The next row may use the same folder, and creating
        // a link over an existing name throws.
        fs::remove(tree / c.where / "link");
    }
}

// What was judged is what is opened: the file a link led to, turned into a
// link meanwhile, is not opened through it.
TEST(DirectoryListing, AResolvedEndTurnedIntoALinkIsNotOpened) {
    TScratchDir dir;
    const fs::path tree = dir.Path() / "tree";
    WriteFile(tree / "f.txt", "inside");
    WriteFile(dir.Path() / "secret", "outside");
    fs::create_symlink("f.txt", tree / "link");
    const TDirectoryHandle folder = TDirectoryHandle::Open(tree);
    // The same folder serves as the place of the link and as the root of the tree.
    const TResolvedLink link = folder.ResolveLink("link", folder.Id().value());
    ASSERT_EQ(link.End, LinkEnd::FileInside);
    // The swap comes after the verdict and before the open, the moment at which a path opened
    // again by name would lead to the other file.
    fs::remove(tree / "f.txt");
    fs::create_symlink(dir.Path() / "secret", tree / "f.txt");
    EXPECT_FALSE(link.Folder.OpenFile(link.Name).IsOpen());
}

TEST(DirectoryListing, HandlesReachBelowThePathLimit) {
    TScratchDir dir;
    TDeepTree tree(dir.Path(), 20, std::string(250, 'd'), "deep.txt", "bottom");
    // Twenty levels of 250 characters and a slash make 5020 bytes, more than PATH_MAX, which is
    // 4096 on Linux. The full path could not be passed to a system call.
    ASSERT_GT(tree.FilePath().size(), static_cast<std::size_t>(PATH_MAX));
    TDirectoryHandle folder = TDirectoryHandle::Open(dir.Path());
    for (int level = 0; level < 20; ++level) {
        auto entries = folder.List();
        ASSERT_TRUE(entries) << level;
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].Kind, EntryKind::Directory);
        // Each step passes only one name of 250 characters, and the assignment puts the child's
        // handle in place of its parent's.
        folder = folder.OpenDirectory(std::string(250, 'd'));
        ASSERT_TRUE(folder.Id()) << level;
    }
    TFileHandle file = folder.OpenFile("deep.txt");
    char bytes[16];
    ASSERT_EQ(file.Read(bytes, sizeof bytes), 6);
    EXPECT_EQ(std::string(bytes, 6), "bottom");
}

TEST(DirectoryListing, AnEntryTheSystemWillNotShowIsUnexamined) {
    TScratchDir dir;
    const fs::path closed = dir.Path() / "closed";
    WriteFile(closed / "file", "x");
    fs::create_directories(closed / "sub");
    fs::create_symlink("file", closed / "link");
    fs::create_symlink("nowhere", closed / "dangling");
    // Done after the entries are made, since nothing can be created in the folder once it is
    // read-only.
    ASSERT_EQ(chmod(closed.c_str(), 0444), 0);  // names can be read, nothing looked up
    // The superuser passes permission checks, so the folder would not be closed to a test run as
    // root.
    bool ran = RunAsOrdinaryUser(dir.Path(), [&] {
        TDirectoryHandle folder = TDirectoryHandle::Open(closed);
        auto entries = folder.List();
        ASSERT_TRUE(entries);
        std::vector<std::pair<std::string, EntryKind>> kinds;
        for (const auto& entry : *entries) kinds.emplace_back(entry.Name, entry.Kind);
        // A plain file and a folder keep their kinds although nothing can be looked up, so those
        // come with the listing itself. A link's kind needs a look at its target, which is denied
        // here, so even a link with a good target is Unexamined.
        EXPECT_EQ(kinds, (std::vector<std::pair<std::string, EntryKind>>{{"dangling", EntryKind::Unexamined},
                                                                         {"file", EntryKind::File},
                                                                         {"link", EntryKind::Unexamined},
                                                                         {"sub", EntryKind::Directory}}));
        EXPECT_FALSE(folder.OpenDirectory("sub").IsOpen());
        EXPECT_FALSE(folder.OpenFile("file").IsOpen());
    });
    if (!ran) GTEST_SKIP() << "no ordinary user to run as";
}

TEST(DirectoryListing, LocksAreExclusiveUntilTheHolderCloses) {
    TScratchDir dir;
    WriteFile(dir.Path() / "file", "");
    TDirectoryHandle folder = TDirectoryHandle::Open(dir.Path());
    EXPECT_EQ(folder.TryLock(), LockResult::Locked);
    // Busy within the same process: the lock belongs to the handle that took it, not to the
    // process.
    EXPECT_EQ(TDirectoryHandle::Open(dir.Path()).TryLock(), LockResult::Busy);
    // Assigning an empty handle closes the old one, which releases its lock.
    folder = TDirectoryHandle();
    EXPECT_EQ(TDirectoryHandle::Open(dir.Path()).TryLock(), LockResult::Locked);

    TFileHandle file = OpenForReading(dir.Path() / "file");
    EXPECT_EQ(file.TryLock(), LockResult::Locked);
    EXPECT_EQ(OpenForReading(dir.Path() / "file").TryLock(), LockResult::Busy);
    // Fails because folder is now an empty handle; the next line fails for another reason, the
    // lock that file still holds.
    EXPECT_FALSE(folder.RemoveUnlockedFile("file"));
    EXPECT_FALSE(TDirectoryHandle::Open(dir.Path()).RemoveUnlockedFile("file"));
    // Closing gives up the lock, after which the same removal succeeds.
    file.Close();
    EXPECT_TRUE(TDirectoryHandle::Open(dir.Path()).RemoveUnlockedFile("file"));
    EXPECT_FALSE(fs::exists(dir.Path() / "file"));
}

}  // namespace
