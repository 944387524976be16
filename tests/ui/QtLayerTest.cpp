/*
 * Drives the Qt widgets through direct calls and simulated key and mouse events, then compares the
 * text, position or down state they report. Text enters a combo box as stored entries, as text set
 * by the program or as typed characters, and is read back through Text() as Shift-JIS bytes, or as
 * nothing when no such bytes exist. Widgets on the stack are declared after their parent, so they
 * are destroyed first and the parent does not delete them again. Tests that need keyboard focus
 * show and activate the parent and wait for it before they send keys.
 */
#include "ui/CGauge.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct UpDownCase {
    const char* shown;
    int delta;
    const char* expected;
};

// googletest finds this by argument lookup, so it must stay in the namespace of UpDownCase. The
// sign is forced for the step alone and then switched off again, because the stream belongs to the
// caller: {"365", 1} prints as "365" +1.
void PrintTo(const UpDownCase& c, std::ostream* out) {
    *out << '"' << c.shown << "\" " << std::showpos << c.delta << std::noshowpos;
}

class UpDownTest : public testing::TestWithParam<UpDownCase> {};

TEST_P(UpDownTest, StepsFromTheShownNumberWithinTheRange) {
    QWidget parent;
    // The parent owns the edit and deletes it, so the test must not.
    auto* edit = new QLineEdit(&parent);
    // The range is -1 to 365 and the position starts at 7. Text that is no number steps from that
    // position: "abc" up gives 8 and an empty text down gives 6. A number outside the range is
    // first brought into it, so "400" down gives 365 - 1 = 364.
    TUpDown upDown(&parent, edit, -1, 365, 7);
    edit->setText(GetParam().shown);
    upDown.StepBy(GetParam().delta);
    EXPECT_EQ(edit->text().toStdString(), GetParam().expected);
    EXPECT_EQ(upDown.Position(), edit->text().toInt());
}

// "DownFromMinus1", "UpFromabc", "DownFromEmpty": the step and the shown text.
std::string UpDownCaseName(const testing::TestParamInfo<UpDownCase>& info) {
    // googletest accepts only letters, digits and underscores here, and each name must be unique
    // within the suite.
    std::string name = info.param.delta < 0 ? "DownFrom" : "UpFrom";
    const std::string shown = info.param.shown;
    if (shown.empty()) return name + "Empty";
    for (char c : shown) {
        if (c == '-') {
            name += "Minus";
        } else {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char can hold for bytes above 0x7F.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, UpDownTest,
                         testing::Values(UpDownCase{"0", -1, "-1"}, UpDownCase{"-1", -1, "-1"},
                                         UpDownCase{"365", 1, "365"}, UpDownCase{"400", -1, "364"},
                                         UpDownCase{"abc", 1, "8"}, UpDownCase{"", -1, "6"}),
                         UpDownCaseName);

TEST(SpeedButtonTest, GroupKeepsOneButtonDownAndClickedButtonStaysDown) {
    QWidget parent;
    TSpeedButton none(&parent, 1, 0);
    TSpeedButton three(&parent, 1, 3);
    TSpeedButton other(&parent, 2, 9);
    std::vector<int> clicked;
    // The button of the second group gets no handler, so the list records clicks of the first
    // group only.
    for (TSpeedButton* button : {&none, &three})
        button->OnClick = [&](TSpeedButton* b) { clicked.push_back(b->Tag()); };
    none.SetDown(true);
    other.SetDown(true);
    EXPECT_TRUE(clicked.empty()) << "SetDown raises no click";

    QTest::mouseClick(&three, Qt::LeftButton);
    EXPECT_TRUE(three.Down());
    EXPECT_FALSE(none.Down());
    EXPECT_TRUE(other.Down()) << "another group is left alone";
    // Clicking the button that is already down does not release it, yet still raises OnClick,
    // hence two entries of 3.
    QTest::mouseClick(&three, Qt::LeftButton);
    EXPECT_TRUE(three.Down());
    EXPECT_EQ(clicked, (std::vector<int>{3, 3}));
}

TEST(WidgetTextTest, BytesWithoutACharacterShowAsReplacementsAndSwallowNothing) {
    // The second byte of both characters is 0x5C, the code of a backslash, and must not be read as
    // one.
    EXPECT_EQ(ToQString(SjisLiteral("表;ソ")), QString::fromUtf8("表;ソ"));
    EXPECT_EQ(ToQString(std::string("*.c;\x81;*.h")), QString::fromUtf8("*.c;\uFFFD;*.h"))
        << "a lead byte before ';' is a stray byte, the ';' stays";
    // The literal is split because a hex escape takes every hex digit that follows, so "\x90b"
    // would be read as a single escape. The two bytes give one replacement character, not two.
    EXPECT_EQ(ToQString(std::string("a\x87\x90"
                                    "b")),
              QString::fromUtf8("a\uFFFDb"))
        << "a pair with no character";
    // A name from an archive shows every such byte, so no two names look alike.
    EXPECT_EQ(ToShownName(std::string("a\x87\x90"
                                      "b;\x81;") +
                          SjisLiteral("表")),
              QString::fromUtf8("a<x87><x90>b;<x81>;表"));
    EXPECT_EQ(ToShownName(SjisLiteral("表\\ソ")), QString::fromUtf8("表\\ソ"));
}

TEST(ComboBoxTest, EntriesKeepTheirExactBytes) {
    QWidget parent;
    TComboBox box(&parent, true);
    // 0x8790 is an NEC special character whose Unicode form converts back to
    // another code (0x81E0): only the stored bytes can give it back.
    const std::vector<std::string> items = {"\x87\x90", Sjis("日本語\\パス"), "plain"};
    box.SetItems(items);
    EXPECT_EQ(box.Items(), items);
    box.SetItemIndex(0);
    EXPECT_EQ(box.Text(), items[0]);
}

TEST(ComboBoxTest, TypedTextWithoutShiftJisFormIsRefused) {
    QWidget parent;
    TComboBox box(&parent, true);
    // A yen sign, a Hangul syllable and a character beyond the 16-bit range. The yen sign is the
    // subtle one, since a one-way conversion would turn it into a backslash.
    for (const char* typed : {"\u00A5", "\uD55C", "\U0001F600"}) {
        box.setEditText(QString::fromUtf8(typed));
        EXPECT_FALSE(box.Text().has_value()) << typed;
    }
    // A refusal does not stick: once the text can be held, the box gives its bytes again.
    box.setEditText(QString::fromUtf8("バックアップ"));
    EXPECT_EQ(box.Text(), Sjis("バックアップ"));
}

// What the user types is what the box holds: a recent entry that starts with
// the typed text, or equals it in other letter case, is never taken for it,
// neither while typing nor when Enter ends the entry.
TEST(ComboBoxTest, TypedTextStaysAsTypedBesideSimilarEntries) {
    struct Case {
        const char* name;
        std::string entry;
        std::string typed;
    };
    const Case cases[] = {
        {"PrefixOfAPath", "~/bk/dest2", "~/bk/dest"},
        {"PrefixOfAMaskList", "*.obj;node_modules\\;*.bak", "*.obj;node_modules\\"},
        {"PathInOtherCase", "~/bk/Dest", "~/bk/dest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        TComboBox box(&parent, true);
        box.SetItems({c.entry, "/other"});
        // Emptying the field first makes the typed keys its whole text, whatever SetItems left
        // there.
        box.SetText("");
        parent.show();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        box.lineEdit()->setFocus();
        // The keys arrive one at a time, so any completion would get its chance after each
        // character.
        QTest::keyClicks(box.lineEdit(), QString::fromStdString(c.typed));
        EXPECT_EQ(box.lineEdit()->text().toStdString(), c.typed);
        EXPECT_EQ(box.Text(), c.typed);
        // Enter is checked separately because an editable QComboBox looks for a matching entry at
        // that point and may select it.
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box.lineEdit()->text().toStdString(), c.typed) << "after Enter";
        EXPECT_EQ(box.Text(), c.typed) << "after Enter";
    }
}

TEST(ComboBoxTest, OnlyANewTextCountsAsAChange) {
    QWidget parent;
    TComboBox box(&parent, true);
    QLineEdit other(&parent);
    int changes = 0;
    // The handler is attached before the entries and the text are set, so the later count of 0
    // also shows that those two calls raise no change.
    box.OnChange = [&] { ++changes; };
    box.SetItems({"/a", "/b"});
    box.SetText("/b");  // an entry, but not the current one
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    box.lineEdit()->setFocus();
    // Losing the focus ends the editing, where QComboBox may make the entry equal to the text
    // current. That must not count as a change, as the text stays "/b".
    other.setFocus();
    EXPECT_EQ(box.Text(), "/b");
    EXPECT_EQ(changes, 0) << "leaving the box";

    // Up moves from "/b" to the entry before it, which shows that the box knows its place in the
    // list although "/b" was set as text.
    QTest::keyClick(box.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(box.Text(), "/a");
    EXPECT_EQ(changes, 1) << "an entry picked with the keyboard";
    QTest::keyClicks(box.lineEdit(), "x");
    EXPECT_EQ(changes, 2) << "typing";
}

// Byte order puts "B" (0x42) before "a" (0x61) and "b" (0x62), where a language-aware order would
// keep "b" and "B" together.
TEST(ComboBoxTest, SortedListOrdersByBytes) {
    QWidget parent;
    TComboBox box(&parent, false, true);
    box.SetItems({"b", "B", "a"});
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"B", "a", "b"}));
}

// A value out of range is stored as the nearest limit, so Progress() never returns the raw 150 or
// -3.
TEST(CGaugeTest, ProgressStaysWithinZeroToHundred) {
    TCGauge gauge(nullptr);
    gauge.SetProgress(150);
    EXPECT_EQ(gauge.Progress(), 100);
    gauge.SetProgress(-3);
    EXPECT_EQ(gauge.Progress(), 0);
}

}  // namespace
