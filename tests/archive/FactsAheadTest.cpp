// Facts looked up ahead on a second thread: whatever the interleaving, each
// file's facts are the ones a look of its own gives, files passed over or
// asked of another folder are left to the caller, and a look ended half way
// (a failed file ends a walk) leaves the helper ready for the next folder.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "archive/FactsAhead.h"

namespace {

class FactsAhead : public TArchiveTest {
protected:
    // `count` files of growing sizes in folder `name`.
    std::vector<std::string> MakeFolder(const std::string& name, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("f" + std::to_string(i) + ".txt");
            WriteFile(Root() / name / names.back(), std::string(static_cast<std::size_t>(i), 'x'));
        }
        return names;
    }
};

TEST_F(FactsAhead, EachFileGetsTheFactsOfItsOwnLookWhateverTheOrderOfTheThreads) {
    const std::vector<std::string> names = MakeFolder("a", 300);
    MakeFolder("b", 20);
    const TDirectoryHandle a = TDirectoryHandle::Open(Root() / "a");
    const TDirectoryHandle b = TDirectoryHandle::Open(Root() / "b");
    TFactsAhead ahead;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ahead.Start(a, names);
        // Every third file passed over; the caller stops after `last` when round is odd.
        const std::size_t last = round % 2 ? names.size() / 3 : names.size();
        for (std::size_t i = 0; i < last; i += (i % 3 == 2 ? 2 : 1)) {
            const auto facts = ahead.Take(a, names[i]);
            ASSERT_TRUE(facts && *facts) << names[i];
            EXPECT_EQ((*facts)->Size, static_cast<int64_t>(i));
            EXPECT_TRUE((*facts)->Identity == a.FileFacts(names[i])->Identity);
        }
        EXPECT_FALSE(ahead.Take(b, names[1])) << "another folder";
        EXPECT_FALSE(ahead.Take(a, "missing.txt"));
        if (last == names.size()) {
            EXPECT_FALSE(ahead.Take(a, names[0])) << "asked before: the caller looks itself";
        }
        ahead.Stop();
        EXPECT_FALSE(ahead.Take(a, names.back())) << "after the end of the look";
    }
    // A name of the list that is no file is told as the caller's own look tells it.
    ahead.Start(a, {"f1.txt", "gone.txt", "f2.txt"});
    EXPECT_TRUE(ahead.Take(a, "f1.txt").value());
    EXPECT_FALSE(ahead.Take(a, "gone.txt").value());
    EXPECT_TRUE(ahead.Take(a, "f2.txt").value());
}

}  // namespace
