/*
 * Checks a list of untyped pointers by giving it the same edits as a std::vector and comparing the
 * two after each one, then by driving its lookups, swaps and errors. The elements are addresses of
 * slots in one static array, compared but never dereferenced, so only order, count and error text
 * are under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "config/ConfigExceptions.h"
#include "config/FastList.h"
#include "util/Encoding.h"

namespace {

int gSlots[64];

// Distinct indexes give distinct addresses, which the comparisons rely on. An index must stay
// within 0 to 63; the highest used here is 39.
void* P(int i) { return &gSlots[i]; }

std::vector<void*> Contents(const TFastList& list) {
    std::vector<void*> items;
    for (int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Items(i));
    return items;
}

// The array is sized from Count alone; under AddressSanitizer any slip in the
// growth or cut points shows up as an access outside the array.
TEST(FastList, FollowsAVectorThroughGrowthAndShrinking) {
    TFastList list;
    std::vector<void*> model;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(list.Add(P(i)), i);
        model.push_back(P(i));
        ASSERT_EQ(Contents(list), model);
    }
    // With 40 items, deleting 0 leaves 39, so 38 is then the last index; the rest hit the front
    // and the middle. 33 items remain.
    for (int position : {0, 38, 5, 5, 20, 0, 1}) {
        list.Delete(position);
        model.erase(model.begin() + position);
        ASSERT_EQ(Contents(list), model);
    }
    while (list.Count() > 0) {
        // Takes the middle item each time: index 16 of 33, and finally index 0 of 1, so the last
        // deletion empties the list.
        list.Delete(list.Count() / 2);
        model.erase(model.begin() + static_cast<int>(model.size()) / 2);
        ASSERT_EQ(Contents(list), model);
    }
    // A list that has been emptied must still take new items, starting again at index 0.
    EXPECT_EQ(list.Add(P(7)), 0);
    EXPECT_EQ(list.Items(0), P(7));
}

TEST(FastList, IndexOfAndRemoveTakeTheFirstOccurrence) {
    TFastList list;
    for (int i : {1, 2, 1, 3}) list.Add(P(i));
    EXPECT_EQ(list.IndexOf(P(1)), 0);
    EXPECT_EQ(list.IndexOf(P(3)), 3);
    list.Remove(P(1));
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(2), P(1), P(3)}));
}

TEST(FastList, ExchangeSwapsAndLeavesASelfExchangeAlone) {
    TFastList list;
    for (int i : {1, 2, 3}) list.Add(P(i));
    list.Exchange(0, 2);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(3), P(2), P(1)}));
    list.Exchange(1, 1);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(3), P(2), P(1)}));
}

TEST(FastList, ErrorsCarryTheirMessagesAndLeaveTheListUnchanged) {
    const std::string range = SjisLiteral("TFastList:\n  インデックスの範囲が許される領域を超えています。");
    const std::string missing = SjisLiteral("TFastList:\n  インデックスが見つかりません。");
    TFastList empty;
    TFastList list;
    for (int i : {1, 2}) list.Add(P(i));
    struct Case {
        const char* what;
        std::function<void()> call;
        const std::string& message;
    };
    const Case cases[] = {
        {"Items(-1)", [&] { list.Items(-1); }, range},
        {"Items(Count)", [&] { list.Items(2); }, range},
        {"Delete(Count)", [&] { list.Delete(2); }, range},
        {"Delete on empty", [&] { empty.Delete(0); }, range},
        {"Exchange first out", [&] { list.Exchange(-1, 0); }, range},
        {"Exchange second out", [&] { list.Exchange(0, 2); }, range},
        {"IndexOf missing", [&] { list.IndexOf(P(9)); }, missing},
        {"Remove missing", [&] { list.Remove(P(9)); }, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // This failure is recorded without ending the test, so the later cases still run.
            ADD_FAILURE() << "no EListError";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The cases share both lists, so a call that changed one before throwing is caught here,
        // under its own trace.
        EXPECT_EQ(Contents(list), (std::vector<void*>{P(1), P(2)}));
        EXPECT_EQ(empty.Count(), 0);
    }
}

}  // namespace
