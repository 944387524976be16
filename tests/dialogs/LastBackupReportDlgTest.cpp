/*
 * Shows backup reports in a read-only text box and checks the text, the selection, the focus and
 * how Enter closes the dialog. Execute queues a script that acts during the showing, opens the
 * dialog with the report and then reads the outcome from the dialog's own result. Reports go in as
 * Shift-JIS with CR LF line ends, while the box is compared as Unicode text with plain line feeds.
 */
#include "dialogs/LastBackupReportDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <string>

#include "run/Settings.h"

namespace {

class LastBackupReportDlgTest : public testing::Test {
protected:
    // Shows `report` with `act` in place of the user; the outcome as the
    // dialog closed itself, Rejected when the script left it open.
    int Execute(const std::string& report, const std::function<void()>& act) {
        services_.DialogScripts.push_back([this, act](QDialog&) {
            act();
            return Outcome(dialog_);
        });
        dialog_.Execute(report);
        return dialog_.result();
    }

    // Compares the ends of the selection with the length of the text; a line break counts as one
    // position in both. With an empty text this holds without any selection.
    bool AllSelected() const {
        const QTextCursor cursor = dialog_.Memo->textCursor();
        return cursor.selectionStart() == 0 && cursor.selectionEnd() == dialog_.Memo->toPlainText().size();
    }

    TFakeServices services_;
    TLastBackupReportDlg dialog_{services_, nullptr};
};

TEST_F(LastBackupReportDlgTest, AFreshSettingsFileShowsItsDefaultReportSelectedWithTheFocusOnClose) {
    Execute(TSettings::Defaults("/home/user").Statistics.LastBackupReport, [&] {
        EXPECT_EQ(dialog_.windowTitle(), Q("ラストバックアップリポート"));
        EXPECT_EQ(dialog_.Memo->toPlainText(), "0");
        EXPECT_TRUE(AllSelected());
        EXPECT_TRUE(dialog_.Memo->isReadOnly());
        EXPECT_EQ(dialog_.focusWidget(), dialog_.CloseBtn);
    });
}

TEST_F(LastBackupReportDlgTest, ShowsTheCrLfLinesOfTheReportWhole) {
    std::string report = Sjis("ソルヴァネ バックアップ\r\n");
    for (int file = 0; file < 500; ++file) report += Sjis("表\\src\\file") + std::to_string(file) + ".cpp\r\n";
    Execute(report, [&] {
        // One heading and 500 file lines make 501 lines, and the line end after the last one opens
        // an empty block: 502.
        EXPECT_EQ(dialog_.Memo->document()->blockCount(), 502);
        EXPECT_EQ(dialog_.Memo->document()->findBlockByNumber(1).text(), Q("表\\src\\file0.cpp"));
        EXPECT_FALSE(dialog_.Memo->toPlainText().contains('\r'));
        EXPECT_TRUE(AllSelected());
    });
    // The same dialog is shown again, so nothing of the long report may be left in the box.
    Execute("", [&] { EXPECT_EQ(dialog_.Memo->toPlainText(), ""); });
}

// Enter in the report box presses the default button instead of breaking a line.
TEST_F(LastBackupReportDlgTest, EnterInTheReportClosesTheDialog) {
    const int result = Execute("a\r\nb\r\n", [&] {
        dialog_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
        // The dialog opens with the focus on CloseBtn, where Enter would prove nothing about the
        // box.
        dialog_.Memo->setFocus();
        QTest::keyClick(dialog_.Memo, Qt::Key_Return);
        EXPECT_FALSE(dialog_.isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The text is unchanged apart from its line ends, so the key press did not add a break.
    EXPECT_EQ(dialog_.Memo->toPlainText(), "a\nb\n");
}

}  // namespace
