/*
 * Drives one name dialog through scripted showings and checks which typed names it takes, what it
 * says about the ones it refuses and what then stands in HistoryName. A test hands its actions to
 * Execute, which queues them in services_.DialogScripts and then opens the dialog; the value the
 * script returns stands for the outcome of the showing. Messages are read back from
 * services_.Boxes, and names_ supplies the names already taken. Dialog, services and names live as
 * long as the fixture, so a later showing in the same test meets what an earlier one left behind.
 */
#include "dialogs/HistoryNameDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using TStrings = std::vector<std::string>;

// One long-lived name dialog over a window; `names_` stands for the sets of
// the settings tree (Shift-JIS). Texts in the tests are UTF-8.
class HistoryNameDlgTest : public testing::Test {
protected:
    HistoryNameDlgTest() { owner_.setGeometry(100, 50, 615, 350); }

    // Runs Execute with `act` in place of the user.
    bool Execute(const std::function<void()>& act) {
        // The script has to be queued before the dialog's Execute, which returns only when the
        // showing is over. It holds its own copy of `act`; what `act` itself captured by reference
        // is still alive, because the script runs inside this call.
        services_.DialogScripts.push_back([this, act](QDialog&) {
            act();
            return Outcome(dialog_);
        });
        return dialog_.Execute();
    }
    // Types `utf8` and clicks Button1; the dialog stays open when the name is refused.
    bool Enter(const char* utf8) {
        return Execute([&] {
            dialog_.NameEd->setText(Q(utf8));
            dialog_.Button1->click();
        });
    }

    QWidget owner_;
    TFakeServices services_;
    TStrings names_;
    // The callback returns a copy of names_ as it stands at the moment of the call, so a test may
    // change the list between showings. The dialog is declared last so that it is destroyed first,
    // before the owner, services and names it was built from.
    TNameDlg dialog_{services_, &owner_, [this] { return names_; }};
};

TEST_F(HistoryNameDlgTest, ShowsAnEmptyBoxWithTheFocusCentredOverTheOwner) {
    // The script presses no button, so Outcome reports Rejected for the still visible dialog and
    // Execute gives false.
    EXPECT_FALSE(Execute([&] {
        EXPECT_EQ(dialog_.windowTitle(), Q("新しい履歴の生成"));
        EXPECT_EQ(dialog_.size(), QSize(370, 84));
        EXPECT_EQ(dialog_.focusWidget(), dialog_.NameEd);
        ExpectCentredOver(dialog_, owner_.frameGeometry());
        dialog_.NameEd->setText(Q("typed, then cancelled"));
    }));
    Execute([&] { EXPECT_TRUE(dialog_.NameEd->text().isEmpty()) << "the box is not kept between showings"; });
}

TEST_F(HistoryNameDlgTest, ChecksInOrderAndSaysWhyANameIsRefused) {
    struct Case {
        const char* name;
        TStrings sets;  // UTF-8
        const char* typed;
        std::optional<std::string> accepted;  // none: refused
        const char* text;                     // of the box when refused
        const char* caption;
        const char* left;  // in the box afterwards
    };
    const char* const empty = "名前を入力してください。";
    const char* const taken = "この名前はすでに使われています。";
    const char* const slash = "履歴名に'/'は使えません。";
    // The rows fix the order of the checks. " 履歴 " is trimmed before it is compared, and "a/b"
    // with a set "a/b" is reported as taken, so that check comes before the one for the slash.
    // "Work" passes beside "work" because letter case counts. ソ and 表 have the backslash byte 0x5C
    // as their second byte in Shift-JIS and must come through whole.
    const Case cases[] = {
        {"blanks only", {"work"}, " \t ", std::nullopt, empty, "不正な履歴名", ""},
        {"nothing", {}, "", std::nullopt, empty, "不正な履歴名", ""},
        {"blanks around", {"work"}, "  新規 \t", "新規", nullptr, nullptr, "新規"},
        {"other letter case", {"work"}, "Work", "Work", nullptr, nullptr, "Work"},
        {"taken", {"a", "work"}, "work", std::nullopt, taken, "履歴名の重複", "work"},
        {"taken once trimmed", {"履歴"}, " 履歴 ", std::nullopt, taken, "履歴名の重複", "履歴"},
        {"taken and with a slash", {"a/b"}, "a/b", std::nullopt, taken, "履歴名の重複", "a/b"},
        {"a slash", {"a"}, "a/b", std::nullopt, slash, "不正な履歴名", "a/b"},
        {"no sets at all", {}, "ソース\\表", "ソース\\表", nullptr, nullptr, "ソース\\表"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names_.clear();
        for (const std::string& set : c.sets) names_.push_back(Sjis(set.c_str()));
        services_.Boxes.clear();
        // A known earlier name, so that a refusal which touches HistoryName shows up below.
        dialog_.HistoryName = Sjis("前の名前");
        bool closed = false;
        const bool accepted = Execute([&] {
            dialog_.NameEd->setText(Q(c.typed));
            dialog_.Button1->click();
            // Read right after the click, while the script still runs: once Execute is back the
            // showing is over in either case.
            closed = !dialog_.isVisible();
            EXPECT_EQ(dialog_.NameEd->text(), Q(c.left));
            if (!closed) {
                EXPECT_EQ(dialog_.focusWidget(), dialog_.NameEd);
            }
        });
        EXPECT_EQ(accepted, c.accepted.has_value());
        EXPECT_EQ(closed, accepted) << "a refused name leaves the dialog open";
        if (c.accepted) {
            EXPECT_EQ(Utf8(dialog_.HistoryName), *c.accepted);
            EXPECT_TRUE(services_.Boxes.empty());
            // An accepted name brings no message, so there is no box to look at and the expected
            // text and caption are null.
            continue;
        }
        EXPECT_EQ(Utf8(dialog_.HistoryName), "前の名前");
        ASSERT_EQ(services_.Boxes.size(), 1u);
        EXPECT_EQ(Utf8(services_.Boxes[0].Text), c.text);
        EXPECT_EQ(Utf8(services_.Boxes[0].Caption), c.caption);
        EXPECT_EQ(services_.Boxes[0].Style, MB_OK | MB_ICONERROR);
    }
}

TEST_F(HistoryNameDlgTest, ANameShiftJisCannotHoldIsRefusedAsTyped) {
    // The blanks around the name are not listed in the message, only the two characters that have
    // no Shift-JIS form. HistoryName is empty afterwards because the fixture is new for each test
    // and nothing was accepted before.
    EXPECT_FALSE(Enter(" 한국 "));
    ASSERT_EQ(services_.Boxes.size(), 1u);
    EXPECT_EQ(Utf8(services_.Boxes[0].Text), "履歴名に、Shift-JIS で表せない文字が含まれています（U+D55C U+AD6D）。");
    EXPECT_TRUE(dialog_.HistoryName.empty()) << "nothing half-right is handed over";
}

// The names are asked for at every check: a set made after the last showing counts.
TEST_F(HistoryNameDlgTest, CancelKeepsTheLastAcceptedNameAndNewSetsCount) {
    // The steps below need "work" as the last accepted name, so the test stops here if it is
    // refused.
    ASSERT_TRUE(Enter("work"));
    names_.push_back("work");
    EXPECT_FALSE(Enter("work"));
    EXPECT_EQ(dialog_.HistoryName, "work");
    EXPECT_FALSE(Execute([&] {
        dialog_.NameEd->setText(Q("other"));
        dialog_.Button2->click();
    }));
    EXPECT_EQ(dialog_.HistoryName, "work");
}

TEST_F(HistoryNameDlgTest, EnterInTheBoxPressesButton1) {
    EXPECT_TRUE(Execute([&] {
        dialog_.activateWindow();
        // Key events need an active window. A failed ASSERT leaves only this lambda; the dialog
        // then counts as rejected and the outer EXPECT_TRUE fails as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
        QTest::keyClicks(dialog_.NameEd, "by enter");
        QTest::keyClick(dialog_.NameEd, Qt::Key_Return);
    }));
    EXPECT_EQ(dialog_.HistoryName, "by enter");
}

}  // namespace
