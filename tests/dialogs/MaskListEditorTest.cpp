/*
 * Edits a line of file masks separated by semicolons as rows of a list, and checks how the line is
 * split, changed and joined again. Execute queues a script that performs the edits and then clicks
 * OK or Cancel, and returns the line the dialog gives back. The line and Rows() are Shift-JIS
 * bytes, whereas the list box and the edit box show Unicode text, so the tests compare both sides.
 * The selected row links the two boxes: it fills the edit box and is the target of ReplaceBtn and
 * RemoveBtn.
 */
#include "dialogs/MaskListEditor.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "ui/SpeedButton.h"

namespace {

using TStrings = std::vector<std::string>;

class MaskListEditorTest : public testing::Test {
protected:
    // Runs Execute on `masks` with `act` in place of the user, who then
    // closes with OK or Cancel as `ok` says.
    std::string Execute(const std::string& masks, const std::function<void()>& act, bool ok = true) {
        // The closing click comes after `act`, so a test only describes the edits and picks OK or
        // Cancel through `ok`.
        services_.DialogScripts.push_back([this, act, ok](QDialog&) {
            act();
            (ok ? dialog_.OKBtn : dialog_.CancelBtn)->click();
            return Outcome(dialog_);
        });
        return dialog_.Execute(masks);
    }

    // Goes by the selection and not by the current row, because clearing the selection of a list
    // widget leaves its current row set. The result is -1 when nothing is selected.
    int SelectedRow() const {
        const auto selected = dialog_.MaskListBox->selectedItems();
        return selected.isEmpty() ? -1 : dialog_.MaskListBox->row(selected.front());
    }
    // Selects as the user does, by click or keys; -1 takes the selection away.
    void SelectRow(int row) const {
        if (row < 0) {
            dialog_.MaskListBox->clearSelection();
        } else {
            dialog_.MaskListBox->setCurrentRow(row);
        }
    }
    void Type(const char* utf8) const { dialog_.MaskEdit->setText(Q(utf8)); }

    TFakeServices services_;
    TEMaskEditDlg dialog_{services_, nullptr};
};

// The line as rows and back: every ';' ends a row, a final one adds none,
// and OK trims each row. Shift-JIS characters whose second byte is '\' and
// bytes that form no character stay as they are.
TEST_F(MaskListEditorTest, SplitsAtEverySemicolonAndJoinsTheRowsTrimmedOnOk) {
    struct Case {
        std::string masks;
        TStrings rows;
        std::string onOk;
    };
    const std::string sjis = Sjis("表*.c;ソース\\*.h");
    // "a;" gives the one row "a" and comes back without its semicolon, while ";a" keeps its empty
    // first row. " a ; b " shows its blanks in the rows and loses them only on OK, giving "a;b".
    // In the last case 0x81 could begin a two-byte character, but ';' is no valid second byte in
    // Shift-JIS, so the line is still split there.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {"*.cpp", {"*.cpp"}, "*.cpp"},
        {"*.cpp;*.c;*.h", {"*.cpp", "*.c", "*.h"}, "*.cpp;*.c;*.h"},
        {";a", {"", "a"}, ";a"},
        {"a;", {"a"}, "a"},
        {"a;;b", {"a", "", "b"}, "a;;b"},
        {";", {""}, ""},
        {" a ; b ", {" a ", " b "}, "a;b"},
        {"a,b", {"a,b"}, "a,b"},
        {sjis, {Sjis("表*.c"), Sjis("ソース\\*.h")}, sjis},
        {"\x81;\xFF*.x", {"\x81", "\xFF*.x"}, "\x81;\xFF*.x"},
    };
    for (const Case& c : cases) {
        // Prints the bytes in escaped form, since some of the lines are not valid text.
        SCOPED_TRACE(testing::PrintToString(c.masks));
        EXPECT_EQ(Execute(c.masks, [&] { EXPECT_EQ(dialog_.Rows(), c.rows); }), c.onOk);
    }
}

TEST_F(MaskListEditorTest, CancelAfterEditsGivesBackTheLineByteForByte) {
    // Lines on which OK would show: by the rules above " a ;;b;" would come back as "a;;b". Cancel
    // must return the original and not a line joined from the rows.
    for (const std::string& masks : {std::string(" a ;;b;"), Sjis("表\\;ソ"), std::string("\x81;\xA0")}) {
        SCOPED_TRACE(testing::PrintToString(masks));
        const std::string result = Execute(
            masks,
            [&] {
                Type("*.new");
                dialog_.AddBtn->click();
                // AddBtn has just selected the new row; going back to row 0 makes the removal hit
                // a row of the original line.
                SelectRow(0);
                dialog_.RemoveBtn->click();
            },
            false);
        EXPECT_EQ(result, masks);
    }
}

TEST_F(MaskListEditorTest, BytesWithoutACharacterShowAsReplacementAndSurviveOtherEdits) {
    const std::string result = Execute("\x81;a", [&] {
        // The list can only show U+FFFD for the lone byte 0x81. The result below still holds that
        // byte, so the line cannot be rebuilt from the texts in the list.
        EXPECT_EQ(dialog_.MaskListBox->item(0)->text(), QString(QChar::ReplacementCharacter));
        SelectRow(1);
        Type("b");
        dialog_.ReplaceBtn->click();
    });
    EXPECT_EQ(result, "\x81;b");
}

TEST_F(MaskListEditorTest, OpensOnTheFirstRowWithTheFocusOnOk) {
    Execute("*.cpp;*.c;*.h", [&] {
        EXPECT_EQ(SelectedRow(), 0);
        EXPECT_EQ(dialog_.MaskEdit->text(), "*.cpp");
        // The whole mask is selected, so typing replaces it.
        EXPECT_EQ(dialog_.MaskEdit->selectedText(), "*.cpp");
        EXPECT_EQ(dialog_.focusWidget(), dialog_.OKBtn);
        EXPECT_EQ(dialog_.windowTitle(), Q("マスクの編集"));
    });
    Execute("", [&] {
        EXPECT_EQ(SelectedRow(), -1);
        EXPECT_EQ(dialog_.MaskEdit->text(), "");
    });
}

TEST_F(MaskListEditorTest, SelectingARowShowsItInTheEditBox) {
    Execute(Sjis("a;表*.c;c"), [&] {
        SelectRow(1);
        EXPECT_EQ(dialog_.MaskEdit->text(), Q("表*.c"));
        EXPECT_EQ(dialog_.MaskEdit->selectedText(), Q("表*.c"));
        SelectRow(-1);
        EXPECT_EQ(dialog_.MaskEdit->text(), "");
    });
}

TEST_F(MaskListEditorTest, AddAppendsTheTrimmedMaskAndSelectsIt) {
    const std::string result = Execute("a;b", [&] {
        Type("  *.txt  ");
        dialog_.AddBtn->click();
        EXPECT_EQ(dialog_.Rows(), (TStrings{"a", "b", "*.txt"}));
        EXPECT_EQ(SelectedRow(), 2);
        EXPECT_EQ(dialog_.MaskEdit->text(), "  *.txt  ") << "the edit box keeps what was typed";
        // A mask of blanks is empty once trimmed and adds no row: the result has a, b and the two
        // real masks.
        Type(" \t ");
        dialog_.AddBtn->click();
        Type("表.c");
        dialog_.AddBtn->click();
    });
    EXPECT_EQ(result, "a;b;*.txt;" + Sjis("表.c"));
}

TEST_F(MaskListEditorTest, ReplacePutsTheTrimmedMaskIntoTheSelectedRow) {
    const std::string result = Execute("a;b;c", [&] {
        SelectRow(1);
        Type(" *.h ");
        dialog_.ReplaceBtn->click();
        EXPECT_EQ(SelectedRow(), 1);
        // A blank mask does not replace anything, so row 1 stays "*.h".
        Type("   ");
        dialog_.ReplaceBtn->click();
        // Without a selected row there is nothing to replace, and "x" must not turn up in the
        // result.
        SelectRow(-1);
        Type("x");
        dialog_.ReplaceBtn->click();
    });
    EXPECT_EQ(result, "a;*.h;c");
}

TEST_F(MaskListEditorTest, RemoveSelectsTheRowThatTookTheRemovedOnesPlace) {
    Execute("a;b;c", [&] {
        SelectRow(1);
        dialog_.RemoveBtn->click();
        EXPECT_EQ(dialog_.Rows(), (TStrings{"a", "c"}));
        EXPECT_EQ(SelectedRow(), 1);
        EXPECT_EQ(dialog_.MaskEdit->text(), "c");
        // The list is now a, c with c selected at row 1. Removing c leaves no row 1, so the
        // selection falls back to row 0; removing a leaves an empty list and no selection. The
        // fourth click finds nothing to remove and changes nothing.
        dialog_.RemoveBtn->click();
        EXPECT_EQ(SelectedRow(), 0) << "the new last row";
        EXPECT_EQ(dialog_.MaskEdit->text(), "a");
        dialog_.RemoveBtn->click();
        EXPECT_EQ(SelectedRow(), -1);
        EXPECT_EQ(dialog_.MaskEdit->text(), "");
        dialog_.RemoveBtn->click();
        EXPECT_TRUE(dialog_.Rows().empty());
    });
    EXPECT_EQ(Execute("a;b",
                      [&] {
                          // The rows are there but none is selected, so the click must leave both
                          // alone.
                          SelectRow(-1);
                          dialog_.RemoveBtn->click();
                      }),
              "a;b");
}

TEST_F(MaskListEditorTest, ATypedMaskShiftJisCannotHoldIsRefusedWithAMessage) {
    const std::string result = Execute("a;b", [&] {
        Type("한.c");
        dialog_.AddBtn->click();
        SelectRow(0);
        // The yen sign U+00A5 is refused too, instead of being turned into the byte 0x5C, which
        // would make it a backslash.
        Type("¥.c");
        dialog_.ReplaceBtn->click();
        EXPECT_EQ(dialog_.Rows(), (TStrings{"a", "b"}));
    });
    EXPECT_EQ(result, "a;b");
    // One message for each refused click, from AddBtn and from ReplaceBtn alike.
    ASSERT_EQ(services_.Boxes.size(), 2u);
    EXPECT_EQ(services_.Boxes[0].Caption, Sjis("項目入力エラー"));
    EXPECT_EQ(services_.Boxes[0].Style, MB_OK | MB_ICONERROR);
}

}  // namespace
