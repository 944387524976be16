/*
 * Exercises the configuration tree in memory, first through its elements and values, then through
 * the slash-separated paths of GetElement and GetValue. The tests build a tree under Root(), then
 * check it by Outline, by pointer identity or by the exact Shift-JIS message of an exception.
 * Pointers from Add, Find and Get calls are used across later changes, so a node must keep its
 * address while it is in the tree. Checks that follow a refused call make sure that it changed
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "ConfigTestSupport.h"

namespace {

// The opening brings its own quote character, because some messages use a backquote and others an
// apostrophe; the closing apostrophe is the same for all.
std::string Duplicate(const std::string& opening, const std::string& name) {
    return opening + name + SjisLiteral("' が重複しています。");
}

TEST(ConfigTree, NewFileHasAnEmptyRootTop) {
    TVELConfigFile file;
    EXPECT_EQ(Outline(*file.Root()), "[TOP]{}");
    EXPECT_EQ(file.Root()->Parent(), nullptr);
}

TEST(ConfigTree, AddKeepsInsertionOrderAndRefusesDuplicates) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    TVELConfigValue* b = root->AddValue("b", "1");
    root->AddValue("a", "2");
    TVELConfigElement* history = root->AddElement("History");
    root->AddElement("a");  // a child may share the name of a value
    EXPECT_EQ(b->Element(), root);
    EXPECT_EQ(history->Parent(), root);
    EXPECT_EQ(root->FindValue("a")->Text(), "2");
    EXPECT_EQ(root->FindElement("a")->ElementCount(), 0);
    // Values and children are searched in separate lists, so a child's caption is not found as a
    // value name.
    EXPECT_EQ(root->FindValue("History"), nullptr);
    EXPECT_EQ(root->FindElement("history"), nullptr);  // exact bytes, case counts

    ExpectRaises<Exception>([&] { root->AddValue("b", "x"); }, Duplicate("TVELConfigElement: AddValue->Name `", "b"));
    ExpectRaises<Exception>([&] { root->AddElement("History"); },
                            Duplicate("TVELConfigElement: AddElement->Caption `", "History"));
    // The refused calls left nothing behind: there are still two values and two children, in the
    // order they were added.
    EXPECT_EQ(Outline(*root), R"([TOP]{<b>"1" <a>"2" [History]{} [a]{}})");
}

TEST(ConfigTree, RenamesCheckSiblingsOnly) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    TVELConfigElement* first = root->AddElement("First");
    root->AddElement("Second");
    TVELConfigValue* value = first->AddValue("x", "");
    first->AddValue("y", "");

    first->SetCaption("First");  // its own name: no duplicate
    value->SetName("x");
    // The duplicate check comes before the change, so the old caption and name are still there
    // afterwards.
    ExpectRaises<Exception>([&] { first->SetCaption("Second"); }, Duplicate("TVELConfigElement: Caption '", "Second"));
    ExpectRaises<Exception>([&] { value->SetName("y"); }, Duplicate("TVELConfigValue: Name `", "y"));
    EXPECT_EQ(first->Caption(), "First");
    EXPECT_EQ(value->Name(), "x");

    first->SetCaption("Renamed");
    value->SetName("Second");     // the values' names are apart from the children's
    root->SetCaption("Renamed");  // the root has no siblings
    EXPECT_EQ(Outline(*root), R"([Renamed]{[Renamed]{<Second>"" <y>""} [Second]{}})");
}

TEST(ConfigTree, RemovalDestroysSubtreesAndClosesTheGap) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    TVELConfigElement* a = root->AddElement("a");
    a->AddElement("deep")->AddElement("deeper")->AddValue("v", "1");
    root->AddElement("b");
    root->AddElement("c");
    // The pointer a must not be used after this, as the element and all below it are gone.
    a->Remove();
    // The gap is closed at once: b moves from position 1 to 0 and c from 2 to 1.
    EXPECT_EQ(root->Elements(0)->Caption(), "b");
    EXPECT_EQ(root->Elements(1)->Caption(), "c");
    root->AddValue("v1", "");
    root->AddValue("v2", "");
    root->FindValue("v1")->Remove();
    // Removal through the parent has the same effect as Remove on the node itself.
    root->RemoveElement(root->FindElement("c"));
    EXPECT_EQ(Outline(*root), R"([TOP]{<v2>"" [b]{}})");

    ExpectRaises<Exception>([&] { root->Remove(); },
                            SjisLiteral("TVELConfigElement: Remove 親なしは、削除不可能です。"));
    // A value of another element is not in this element's list.
    TVELConfigValue* foreign = root->Elements(0)->AddValue("f", "");
    ExpectRaises<EListError>([&] { root->RemoveValue(foreign); },
                             SjisLiteral("TFastList:\n  インデックスが見つかりません。"));
    // The refused removal left the value in the element that owns it.
    EXPECT_EQ(root->Elements(0)->ValueCount(), 1);
}

TEST(ConfigTree, PositionsOutOfRangeRaiseTheListError) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    root->AddValue("a", "");
    root->AddValue("b", "");
    root->ExchangeValues(0, 1);
    EXPECT_EQ(root->Values(0)->Name(), "b");
    const std::string range = SjisLiteral("TFastList:\n  インデックスの範囲が許される領域を超えています。");
    // With two values, 0 and 1 are valid and 2 is the first position outside.
    ExpectRaises<EListError>([&] { root->Values(2); }, range);
    ExpectRaises<EListError>([&] { root->Elements(0); }, range);
    ExpectRaises<EListError>([&] { root->ExchangeValues(0, 2); }, range);
    // The range is checked even when both positions are equal, so an exchange in an empty list
    // raises instead of doing nothing.
    ExpectRaises<EListError>([&] { root->ExchangeElements(0, 0); }, range);
}

TEST(ConfigTree, ReadIntegerConvertsOnlyWhatFits) {
    struct Case {
        const char* text;
        // No value means that the read must raise EConvertError.
        std::optional<int32_t> expected;
    };
    // Leading spaces are accepted, but not tabs or trailing blanks. A sign goes with decimal
    // digits only, and hexadecimal starts with $ or a lower-case 0x. Leading zeros do not mean
    // octal, so "007" is 7. Hexadecimal numbers are held to the positive range: "$80000000" is
    // 2147483648, one more than the maximum, and raises instead of turning into the minimum.
    const Case cases[] = {
        {"3", 3},
        {"-1", -1},
        {"+42", 42},
        {"   7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"$7FFFFFFF", 2147483647},
        {"$ff", 255},
        {"0x1A", 26},
        {"  $10", 16},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$FFFFFFFF", std::nullopt},  // no wrap to -1
        {"$80000000", std::nullopt},
        {"3 ", std::nullopt},
        {"\t3", std::nullopt},
        {"1.5", std::nullopt},
        {"-$10", std::nullopt},
        {"- 1", std::nullopt},
        {"0X1A", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
    };
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        root->WriteString("n", c.text);
        if (c.expected) {
            // The default -99 is not an expected result of any case, so falling back to it would
            // fail the test.
            EXPECT_EQ(root->ReadInteger("n", -99), *c.expected);
        } else {
            // The message quotes the text as it was stored, blanks included.
            ExpectRaises<EConvertError>([&] { root->ReadInteger("n", 0); },
                                        "'" + std::string(c.text) + SjisLiteral("' は整数ではありません"));
        }
    }
    // The default covers a missing value only; a text that is present but unreadable raises.
    EXPECT_EQ(root->ReadInteger("missing", -99), -99);
}

TEST(ConfigTree, ReadInt64CoversTheWholeRange) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    const int64_t min = std::numeric_limits<int64_t>::min();
    const int64_t max = std::numeric_limits<int64_t>::max();
    root->WriteInt64("min", min);
    root->WriteInt64("max", max);
    root->WriteString("hex", "$7FFFFFFFFFFFFFFF");
    root->WriteString("over", "9223372036854775808");
    root->WriteString("hexOver", "$8000000000000000");
    EXPECT_EQ(root->ReadString("min", ""), "-9223372036854775808");
    // The minimum has no positive counterpart in int64_t, so a conversion that read the digits
    // first and then negated them in that type would overflow.
    EXPECT_EQ(root->ReadInt64("min", 0), min);
    EXPECT_EQ(root->ReadInt64("max", 0), max);
    EXPECT_EQ(root->ReadInt64("hex", 0), max);
    EXPECT_THROW(root->ReadInt64("over", 0), EConvertError);
    EXPECT_THROW(root->ReadInt64("hexOver", 0), EConvertError);
    // The text is a good 64-bit number but too big for int32_t. Keeping only its low 32 bits would
    // give -1, so the read has to raise.
    EXPECT_THROW(root->ReadInteger("max", 0), EConvertError);
    EXPECT_EQ(root->ReadInt64("missing", 5), 5);
}

TEST(ConfigTree, WritesCreateAtTheEndOrReplaceInPlace) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    root->WriteString("Empty", "");
    root->WriteInteger("Time", 3);
    // Writing the same name again replaces the text and does not raise as AddValue would.
    root->WriteInteger("Time", 3);
    root->WriteInteger("Neg", -1);
    root->WriteInteger("Zero", 0);
    // The value keeps its first place in the list although it is written last.
    root->WriteString("Empty", "now set");
    EXPECT_EQ(Outline(*root), R"([TOP]{<Empty>"now set" <Time>"3" <Neg>"-1" <Zero>"0"})");
    root->WriteString("Empty", "");
    // An empty text counts as present, so the default is not used.
    EXPECT_EQ(root->ReadString("Empty", "default"), "");
    EXPECT_EQ(root->ReadString("Missing", "default"), "default");
    TVELConfigValue* time = root->FindValue("Time");
    time->Append("");
    // Append works on the text, not on the number: "3" and "0" make "30".
    time->Append("0");
    EXPECT_EQ(root->ReadInteger("Time", 0), 30);
}

TEST(ConfigPath, ElementLookup) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    EXPECT_EQ(file.GetElement("/TOP", true), root);
    // A slash after the root's caption leaves an empty component and gives null, whereas one after
    // a deeper element, as in "History/" below, is ignored.
    EXPECT_EQ(file.GetElement("/TOP/", true), nullptr);
    EXPECT_EQ(file.GetElement("", true), nullptr);
    // The null results came with create set, yet nothing was added.
    EXPECT_EQ(root->ElementCount(), 0);

    TVELConfigElement* history = file.GetElement("History", true);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(file.GetElement("/TOP/History", true), history);
    EXPECT_EQ(file.GetElement("History/", false), history);
    EXPECT_EQ(file.GetElement("/TOP/History/", false), history);
    // An empty component between two slashes matches nothing and is not created, and neither is
    // the x behind it.
    EXPECT_EQ(file.GetElement("History//x", true), nullptr);
    EXPECT_EQ(file.GetElement("Missing", false), nullptr);
    // The existing History is reused; only Work and Deep are created.
    EXPECT_EQ(file.GetElement("History/Work/Deep", true)->Parent()->Caption(), "Work");
    EXPECT_EQ(Outline(*root), "[TOP]{[History]{[Work]{[Deep]{}}}}");
}

TEST(ConfigPath, EscapesMakeTheNextCharacterLiteral) {
    TVELConfigFile file;
    TVELConfigElement* root = file.Root();
    // The escaped slash does not separate, so this makes one element "a/b" and not b inside a. In
    // the next path, "!!" stands for one "!" and "!y" is simply y.
    EXPECT_EQ(file.GetElement("a!/b", true)->Caption(), "a/b");
    EXPECT_EQ(file.GetElement("!!x/!y", true)->Caption(), "y");
    EXPECT_EQ(Outline(*root), "[TOP]{[a/b]{} [!x]{[y]{}}}");

    // A lone "!" at the end raises before anything is created.
    const std::string rangeError = SjisLiteral("範囲チェックエラー");
    ExpectRaises<ERangeError>([&] { file.GetElement("New/x!", true); }, rangeError);
    ExpectRaises<ERangeError>([&] { file.GetValue("New/v!", true); }, rangeError);
    // With create set, the bad end of the path is noticed before the first component is added.
    EXPECT_EQ(root->FindElement("New"), nullptr);
    // The element "a/b" exists from above, so even without create the walk gets as far as the lone
    // "!" and raises.
    ExpectRaises<ERangeError>([&] { file.GetElement("a!/b/!", false); }, rangeError);
    // Without create the walk stops at a missing element before it reaches the "!".
    EXPECT_EQ(file.GetElement("Missing/x!", false), nullptr);
}

TEST(ConfigPath, OtherRootCaptionMakesTopPathsEmpty) {
    TVELConfigFile file;
    file.Root()->SetCaption("Settings");
    // The first component after a leading slash is compared with the root's current caption, not
    // with a fixed "TOP".
    EXPECT_EQ(file.GetElement("/Settings", false), file.Root());
    // A root that does not match gives null even with create set; the final outline shows that no
    // TOP or extra History was made.
    EXPECT_EQ(file.GetElement("/TOP/History", true), nullptr);
    EXPECT_EQ(file.GetElement("/TOP", true), nullptr);
    EXPECT_NE(file.GetElement("/Settings/History", true), nullptr);
    EXPECT_EQ(Outline(*file.Root()), "[Settings]{[History]{}}");
}

TEST(ConfigPath, ValueLookup) {
    TVELConfigFile file;
    // The last component names the value; the elements before it are created on the way, and the
    // new value starts with an empty text.
    TVELConfigValue* dest = file.GetValue("/TOP/History/Dest", true);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->Text(), "");
    EXPECT_EQ(file.GetValue("History/Dest", false), dest);
    EXPECT_EQ(file.GetValue("/TOP/Other/", true), nullptr);  // creates Other, names no value
    // The path ends at the root, which leaves no component to name a value.
    EXPECT_EQ(file.GetValue("/TOP", true), nullptr);
    EXPECT_EQ(file.GetValue("/TOP/", true), nullptr);
    EXPECT_EQ(file.GetValue("History/Missing", false), nullptr);
    EXPECT_EQ(file.GetValue("Nowhere/Dest", false), nullptr);
    // Without a leading slash a single component is a value directly in the root.
    EXPECT_EQ(file.GetValue("Top", true)->Element(), file.Root());
    EXPECT_EQ(Outline(*file.Root()), R"([TOP]{<Top>"" [History]{<Dest>""} [Other]{}})");
}

TEST(ConfigPath, LongComponentsAreNotCut) {
    TVELConfigFile file;
    const std::string longName(1000, 'n');
    const std::string longCaption(600, 'c');
    // The lookups below use the full names, so a path component cut to a fixed length would not be
    // found.
    file.GetValue("/TOP/" + longName + "/" + longName, true)->SetText("x");
    EXPECT_EQ(file.Root()->FindElement(longName)->FindValue(longName)->Text(), "x");
    file.Root()->SetCaption(longCaption);
    // Now the root's caption is long as well, which covers the comparison of the first component.
    EXPECT_EQ(file.GetValue("/" + longCaption + "/" + longName + "/" + longName, false)->Text(), "x");
}

}  // namespace
