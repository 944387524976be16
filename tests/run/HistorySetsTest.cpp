/*
 * Checks the functions that keep named backup sets as child elements of a history element: adding,
 * overwriting, removing, reading, and finding the set that equals given values. Load parses a text
 * into such an element, the functions change it in place, and the tests read it back through them
 * or through the element's own calls. The order of sets and values belongs to what is stored, so
 * whole lists of names are compared. The last test needs no element and maps a stored compression
 * number to the type a run uses.
 */
#include "run/HistorySets.h"

#include <gtest/gtest.h>

#include "config/VelConfig.h"

namespace {

using TStrings = std::vector<std::string>;

TStrings ValueNames(const TVELConfigElement& set) {
    TStrings names;
    for (int32_t index = 0; index < set.ValueCount(); ++index) names.push_back(set.Values(index)->Name());
    return names;
}

// A history element read from the file format, as the window and the
// command line get it.
class HistorySetsTest : public testing::Test {
protected:
    // The returned reference points into file_, so it must not be used after another Load.
    // DestList is put in ahead of the sets as a value that no operation on a set may touch.
    TVELConfigElement& Load(const char* sets) {
        file_.LoadFromBuffer(std::string("[TOP] { [History] { <DestList> \"/a\" ") + sets + " } }");
        return *file_.GetElement("/TOP/History", false);
    }

    TVELConfigFile file_;
};

TEST_F(HistorySetsTest, ANewSetWritesItsValuesInOrderAfterTheOthers) {
    TVELConfigElement& root = Load("[old] { <Dest> \"/o\" }");
    // The text "x" is no number, so the 9 beside it is what gets stored as Time.
    AddHistorySet(root, "new", {"/d", "/s", "*.cpp", "*.obj", {"x", 9}, 3});
    EXPECT_EQ(HistorySetNames(root), (TStrings{"old", "new"}));
    const TVELConfigElement& added = *root.FindElement("new");
    EXPECT_EQ(ValueNames(added), (TStrings{"Dest", "Source", "IMask", "EMask", "Time", "Compress"}));
    EXPECT_EQ(added.ReadString("Time", ""), "9") << "a text that is no number stores the position";
    EXPECT_EQ(added.ReadString("Compress", ""), "3");
    EXPECT_EQ(root.ReadString("DestList", ""), "/a") << "the keys beside the sets stay";
}

TEST_F(HistorySetsTest, OverwriteKeepsTheOrderOfSetsAndValuesAndAddsTheMissing) {
    TVELConfigElement& root = Load(
        "[one] { <Compress> \"0\" <Source> \"/s1\" } "
        "[two] { <Dest> \"/d2\" }");
    EXPECT_TRUE(OverwriteHistorySet(root, "one", {"/d", "/s", "*.h", "", {"5", 5}, 3}));
    EXPECT_EQ(HistorySetNames(root), (TStrings{"one", "two"}));
    // Compress and Source keep their places and get new values; the four that were missing follow
    // in the order a new set has.
    EXPECT_EQ(ValueNames(*root.FindElement("one")), (TStrings{"Compress", "Source", "Dest", "IMask", "EMask", "Time"}));
    const std::optional<THistorySet> read = FindHistorySet(root, "one");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Source, "/s");
    EXPECT_EQ(read->Compress, 3);
    EXPECT_EQ(read->Time.Text, "5");

    // Names are compared with their case: "One" does not find "one", and the call returns false
    // instead of adding a set.
    EXPECT_FALSE(OverwriteHistorySet(root, "One", {}));
    EXPECT_EQ(HistorySetNames(root), (TStrings{"one", "two"})) << "no set is made by an overwrite";
}

TEST_F(HistorySetsTest, RemoveTakesOnlyTheNamedSet) {
    TVELConfigElement& root = Load("[a] { <Dest> \"/a\" } [b] { } [c] { }");
    EXPECT_FALSE(RemoveHistorySet(root, "B"));
    EXPECT_TRUE(RemoveHistorySet(root, "b"));
    EXPECT_EQ(HistorySetNames(root), (TStrings{"a", "c"}));
    EXPECT_FALSE(FindHistorySet(root, "b"));
    EXPECT_EQ(FindHistorySet(root, "a")->Dest, "/a");
    // The one value left is the DestList that Load puts in.
    EXPECT_EQ(root.ValueCount(), 1);
}

TEST_F(HistorySetsTest, NumbersThatDoNotReadTakeTheirDefaults) {
    TVELConfigElement& root = Load("[bad] { <Time> \"abc\" <Compress> \"x\" } [empty] { }");
    const std::vector<TNamedHistorySet> sets = ReadHistorySets(root);
    ASSERT_EQ(sets.size(), 2u);
    const THistorySet& bad = sets[0].Values;
    EXPECT_EQ(bad.Time.Text, "abc") << "the box shows the text as stored";
    // The unreadable text is kept for display, while the position and the days both fall back to
    // 3.
    EXPECT_EQ(bad.Time.Position, 3);
    EXPECT_EQ(bad.Time.Days(), 3);
    EXPECT_EQ(bad.Compress, 0);
    const THistorySet& empty = sets[1].Values;
    // Keys that are missing altogether are read as defaults too: all files and an age of 3.
    EXPECT_EQ(empty.IMask, "*.*");
    EXPECT_EQ(empty.Time.Text, "3");
}

TEST_F(HistorySetsTest, TheLastSetInStoredOrderThatEqualsTheShownValuesMatches) {
    TVELConfigElement& root = Load(
        "[z] { <Dest> \"/d\" <Source> \"/s\" <EMask> \"*.obj\" <Time> \"7\" <Compress> \"3\" } "
        "[a] { <Dest> \"/d\" <Source> \"/s\" <EMask> \"*.obj\" <Time> \"7\" <Compress> \"3\" } "
        "[other] { <Dest> \"/d\" }");
    // Both z and a equal these values, and a is stored later, so it wins. Neither has an IMask,
    // which is read as "*.*". The position 1 does not disturb the match, because only the text "7"
    // of the time is compared.
    const THistorySet shown{"/d", "/s", "*.*", "*.obj", {"7", 1}, 3};
    EXPECT_EQ(MatchingHistorySet(root, shown), "a") << "stored order, not name order";

    struct Case {
        const char* name;
        THistorySet shown;
    };
    // Each case differs from the stored sets in one field, by as little as a letter's case, a
    // closing slash, a trailing blank or a leading zero: nothing is normalised before comparing.
    const Case misses[] = {
        {"dest", {"/D", "/s", "*.*", "*.obj", {"7", 7}, 3}},
        {"source", {"/d", "/s/", "*.*", "*.obj", {"7", 7}, 3}},
        {"include", {"/d", "/s", "", "*.obj", {"7", 7}, 3}},
        {"exclude", {"/d", "/s", "*.*", "*.obj ", {"7", 7}, 3}},
        {"time as text", {"/d", "/s", "*.*", "*.obj", {"07", 7}, 3}},
        {"compress", {"/d", "/s", "*.*", "*.obj", {"7", 7}, 0}},
    };
    for (const Case& miss : misses) EXPECT_FALSE(MatchingHistorySet(root, miss.shown)) << miss.name;

    // This set stores only Dest, so it matches an empty source and exclude mask, "*.*", 3 days and
    // compression 0.
    EXPECT_EQ(MatchingHistorySet(root, {"/d", "", "*.*", "", {"3", 3}, 0}), "other") << "read with the defaults";
    const TVELConfigFile none;
    EXPECT_FALSE(MatchingHistorySet(*none.Root(), {}));
}

TEST(HistorySetCompress, TheWindowsTwoChoicesAreTakenAnyOtherValueKeepsTheChoiceInForce) {
    using T = TCompressType;
    struct Case {
        int32_t stored;
        T current;
        T runs;
    };
    // A stored 0 gives Stored and a stored 3 gives Depth256, whatever is in force. Other numbers
    // leave the current type alone, so 4 over Depth128 stays Depth128 and -1 over Unlimited stays
    // Unlimited.
    const Case cases[] = {
        {0, T::Depth256, T::Stored},      {3, T::Stored, T::Depth256},   {1, T::Stored, T::Stored},
        {2, T::Depth256, T::Depth256},    {4, T::Depth128, T::Depth128}, {7, T::Depth256, T::Depth256},
        {-1, T::Unlimited, T::Unlimited},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistorySetCompress(c.stored, c.current), c.runs)
            << c.stored << " over " << static_cast<int>(c.current);
}

}  // namespace
