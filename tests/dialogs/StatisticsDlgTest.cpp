/*
 * Drives the version and statistics dialog through fake services, and checks what its labels show
 * and what its buttons and mask box write to the settings. A test fills settings_, then either
 * calls RefreshInfo directly or runs the dialog through Execute, which queues a script that plays
 * the user and then presses the close button. A dialog opened from within that script needs a
 * script of its own, queued before the click that opens it. Label text is compared as UTF-8, while
 * text kept in the settings is compared as Shift-JIS bytes.
 */
#include "dialogs/StatisticsDlg.h"

#include "dialogs/LastBackupReportDlg.h"
#include "dialogs/MaskListEditor.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "run/Settings.h"
#include "ui/SpeedButton.h"

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Key presses that type `utf8` at the cursor; QTest::keyClicks knows ASCII only.
void Type(QWidget* widget, const char* utf8) {
    // One key event goes out per UTF-16 unit, so a character beyond the basic plane would arrive
    // as two separate halves.
    for (const QChar c : Q(utf8))
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The dialog works on settings_ itself, so a test can change a field and refresh, or click and
// then read the field back.
class StatisticsDlgTest : public testing::Test {
protected:
    // This body runs after dialog_ has been constructed, so the mask reaches the box only if the
    // dialog reads the settings later, when it is shown.
    StatisticsDlgTest() { settings_.LineCountMask = "*.cpp;*.h"; }

    // Shows the dialog with `act` in place of the user, who then closes it.
    void Execute(const std::function<void()>& act) {
        // The script has to be queued before dialog_.Execute(), since it is the script that
        // presses the close button. An ASSERT that fails inside act leaves only act, so the dialog
        // is still closed.
        services_.DialogScripts.push_back([this, act](QDialog&) {
            act();
            dialog_.Button1->click();
            return Outcome(dialog_);
        });
        dialog_.Execute();
    }
    // What the user does in the mask editor once it is shown; it returns the
    // editor's outcome.
    void ScriptEditor(const std::function<int(TEMaskEditDlg&)>& act) {
        // The cast is to a reference, so a dialog of another type throws std::bad_cast instead of
        // being operated as if it were the mask editor.
        services_.DialogScripts.push_back([act](QDialog& shown) { return act(dynamic_cast<TEMaskEditDlg&>(shown)); });
    }

    static std::string Shown(const QLabel* label) { return label->text().toStdString(); }

    TSettings settings_;
    TFakeServices services_;
    // Declared last because it is constructed from the two members above, and so it is also
    // destroyed before them.
    TVersionDlg dialog_{settings_, services_, nullptr};
};

// The band of the last backup: the archive's size and its ratio to the bytes
// it holds, in floating point since the product by 100 can pass 64 bits.
TEST_F(StatisticsDlgTest, ShowsTheLastBackupWithItsCompressionRatio) {
    struct Case {
        const char* name;
        int64_t archiveBytes;
        int64_t bytes;
        const char* info;
        const char* byteText;
    };
    // The ratio is archive bytes times 100 over file bytes: 512 of 1536 gives 33.33%. With 0 file
    // bytes the divisor becomes 1, so 37 gives 3700.00%. Exactly 1024 is still written in bytes,
    // while 1536 becomes 1.50KB. In the last row kInt64Max / 2 is 2^62 - 1, which rounds to 4.00
    // units of 2^60.
    const Case cases[] = {
        {"nothing yet", 0, 0, "履歴サイズ： 0B (0 ﾊﾞｲﾄ)  圧縮比： 0.00%", "0B (0 ﾊﾞｲﾄ)"},
        {"packed to a third", 512, 1536, "履歴サイズ： 512B (512 ﾊﾞｲﾄ)  圧縮比： 33.33%", "1.50KB (1,536 ﾊﾞｲﾄ)"},
        {"archive larger than its files", 1536, 1024, "履歴サイズ： 1.50KB (1,536 ﾊﾞｲﾄ)  圧縮比： 150.00%",
         "1024B (1,024 ﾊﾞｲﾄ)"},
        {"no bytes divides by 1", 37, 0, "履歴サイズ： 37B (37 ﾊﾞｲﾄ)  圧縮比： 3700.00%", "0B (0 ﾊﾞｲﾄ)"},
        {"beyond 64 bits times 100", kInt64Max / 2, kInt64Max / 4,
         "履歴サイズ： 4.00?B (4,611,686,018,427,387,903 ﾊﾞｲﾄ)  圧縮比： 200.00%",
         "2.00?B (2,305,843,009,213,693,951 ﾊﾞｲﾄ)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.Statistics.LastBackupHistoryByteCount = c.archiveBytes;
        settings_.Statistics.LastBackupByteCount = c.bytes;
        // The labels can be refreshed and read without showing the dialog, so this test needs no
        // script.
        dialog_.RefreshInfo();
        EXPECT_EQ(Shown(dialog_.BackupInfoLabel), c.info);
        EXPECT_EQ(Shown(dialog_.LastBackupByteCountLb), c.byteText);
    }
}

TEST_F(StatisticsDlgTest, FillsEveryValueWhenShown) {
    TStatistics& statistics = settings_.Statistics;
    settings_.DoLineCount = true;
    statistics.LastBackupHistory = Sjis("セット1");
    // The three numbers come back as files, bytes and lines. 1048577 is one more than 1024 * 1024,
    // enough to be shown in MB. After a single backup the last-run labels and the totals must
    // agree.
    statistics.AddBackup({1234, 1048577, 56789}, 4096, Sjis("セット1"));
    statistics.AddRestore();
    statistics.AddRestore();
    // Recording runs does not touch the labels; the placeholder stays until the dialog is shown.
    EXPECT_EQ(Shown(dialog_.TotalRestoreCountLb), "----------") << "until shown";
    Execute([&] {
        EXPECT_EQ(dialog_.windowTitle(), Q("バージョン情報"));
        EXPECT_EQ(dialog_.Label1->text(), Q("SORVANE Version 5.0"));
        EXPECT_EQ(dialog_.LastBackupHistoryEd->text(), Q("セット1"));
        EXPECT_EQ(Shown(dialog_.LastBackupFileCountLb), "1,234 ﾌｧｲﾙ");
        EXPECT_EQ(Shown(dialog_.LastBackupByteCountLb), "1.00MB (1,048,577 ﾊﾞｲﾄ)");
        EXPECT_EQ(Shown(dialog_.LastBackupLineCountLb), "56,789 行");
        EXPECT_EQ(Shown(dialog_.TotalRestoreCountLb), "2 回");
        EXPECT_EQ(Shown(dialog_.TotalBackupCountLb), "1 回");
        EXPECT_EQ(Shown(dialog_.TotalBackupFileCountLb), "1,234 ﾌｧｲﾙ");
        EXPECT_EQ(Shown(dialog_.TotalBackupByteCountLb), "1.00MB (1,048,577 ﾊﾞｲﾄ)");
        EXPECT_EQ(Shown(dialog_.TotalBackupLineCountLb), "56,789 行");
        EXPECT_EQ(dialog_.LineCountMaskEd->text(), "*.cpp;*.h");
    });
}

TEST_F(StatisticsDlgTest, TheKeyboardGoesFromTheCloseButtonToTheMaskBoxOnly) {
    // With line counting off the mask box is disabled, and a disabled widget is passed over by
    // Tab.
    settings_.DoLineCount = true;
    Execute([&] {
        dialog_.activateWindow();
        // Focus is only meaningful in an active window, and activation is asynchronous, so the
        // test waits before asking which widget has it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
        EXPECT_EQ(QApplication::focusWidget(), dialog_.Button1);
        // The key goes to whichever widget has the focus, so the two Tabs prove a ring of exactly
        // two stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.LineCountMaskEd);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.Button1);
    });
}

// The 32-bit totals wrap in the run as the counters they are; shown widened
// with their sign, a wrapped total reads as a negative number.
TEST_F(StatisticsDlgTest, AWrappedTotalShowsAsNegative) {
    // One more backup takes 2,147,483,647 to -2,147,483,648. The file total starts at
    // 2,147,483,646, and adding 3 passes the limit by 2, which gives -2,147,483,647.
    settings_.Statistics.TotalBackupCount = std::numeric_limits<int32_t>::max();
    settings_.Statistics.TotalBackupFileCount = std::numeric_limits<int32_t>::max() - 1;
    settings_.Statistics.AddBackup({3, 0, 0}, 0, "");
    dialog_.RefreshInfo();
    EXPECT_EQ(Shown(dialog_.TotalBackupCountLb), "-2,147,483,648 回");
    EXPECT_EQ(Shown(dialog_.TotalBackupFileCountLb), "-2,147,483,647 ﾌｧｲﾙ");
}

TEST_F(StatisticsDlgTest, LineCountingOffHidesTheLineCountsAndGreysTheMask) {
    // Nonzero counts make sure that the dashes stand for hidden values and not for zero.
    settings_.Statistics.LastBackupLineCount = 10;
    settings_.Statistics.TotalBackupLineCount = 2500;
    Execute([&] {
        EXPECT_TRUE(dialog_.LineCountDisabledBtn->Down());
        EXPECT_FALSE(dialog_.LineCountEnabledBtn->Down());
        EXPECT_EQ(Shown(dialog_.LastBackupLineCountLb), "----------");
        EXPECT_EQ(Shown(dialog_.TotalBackupLineCountLb), "----------");
        EXPECT_FALSE(dialog_.LineCountMaskEd->isEnabled());
        EXPECT_EQ(dialog_.LineCountMaskEd->text(), "*.cpp;*.h");
        EXPECT_FALSE(dialog_.LineCountMaskEditBtn->isEnabled());

        // The switch takes effect while the dialog is still open: the setting changes and the
        // counts, untouched meanwhile, reappear.
        dialog_.LineCountEnabledBtn->click();
        EXPECT_TRUE(settings_.DoLineCount);
        EXPECT_FALSE(dialog_.LineCountDisabledBtn->Down());
        EXPECT_EQ(Shown(dialog_.LastBackupLineCountLb), "10 行");
        EXPECT_EQ(Shown(dialog_.TotalBackupLineCountLb), "2,500 行");
        EXPECT_TRUE(dialog_.LineCountMaskEd->isEnabled());
        EXPECT_TRUE(dialog_.LineCountMaskEditBtn->isEnabled());

        dialog_.LineCountDisabledBtn->click();
        EXPECT_FALSE(settings_.DoLineCount);
        EXPECT_EQ(Shown(dialog_.TotalBackupLineCountLb), "----------");
    });
}

TEST_F(StatisticsDlgTest, ResetClearsTheTotalsAndKeepsTheLastRun) {
    settings_.DoLineCount = true;
    // Two different runs keep the totals apart from the last run: 12 files in all against 5 in the
    // last, so a reset that mixed them up would show.
    settings_.Statistics.AddBackup({7, 2048, 99}, 1024, Sjis("セット1"));
    settings_.Statistics.AddBackup({5, 1536, 40}, 512, Sjis("セット2"));
    settings_.Statistics.AddRestore();
    // A copy, because the reset button changes settings_.Statistics in place.
    const TStatistics before = settings_.Statistics;
    Execute([&] {
        // The four labels of the last run are joined into one string, so a change in any of them
        // fails the single comparison after the reset.
        const std::string lastBand = Shown(dialog_.BackupInfoLabel) + Shown(dialog_.LastBackupFileCountLb) +
                                     Shown(dialog_.LastBackupByteCountLb) + Shown(dialog_.LastBackupLineCountLb);
        dialog_.TotalRestBtn->click();
        EXPECT_EQ(Shown(dialog_.BackupInfoLabel) + Shown(dialog_.LastBackupFileCountLb) +
                      Shown(dialog_.LastBackupByteCountLb) + Shown(dialog_.LastBackupLineCountLb),
                  lastBand);
        EXPECT_EQ(Shown(dialog_.TotalRestoreCountLb), "0 回");
        EXPECT_EQ(Shown(dialog_.TotalBackupCountLb), "0 回");
        EXPECT_EQ(Shown(dialog_.TotalBackupFileCountLb), "0 ﾌｧｲﾙ");
        EXPECT_EQ(Shown(dialog_.TotalBackupByteCountLb), "0B (0 ﾊﾞｲﾄ)");
        EXPECT_EQ(Shown(dialog_.TotalBackupLineCountLb), "0 行");
    });
    const TStatistics& after = settings_.Statistics;
    EXPECT_EQ(after.TotalRestoreCount, 0);
    EXPECT_EQ(after.TotalBackupCount, 0);
    EXPECT_EQ(after.TotalBackupFileCount, 0);
    EXPECT_EQ(after.TotalBackupByteCount, 0);
    EXPECT_EQ(after.TotalBackupLineCount, 0);
    EXPECT_EQ(after.LastBackupHistory, before.LastBackupHistory);
    EXPECT_EQ(after.LastBackupHistoryByteCount, before.LastBackupHistoryByteCount);
    EXPECT_EQ(after.LastBackupFileCount, before.LastBackupFileCount);
    EXPECT_EQ(after.LastBackupByteCount, before.LastBackupByteCount);
    EXPECT_EQ(after.LastBackupLineCount, before.LastBackupLineCount);
    EXPECT_EQ(after.LastBackupReport, before.LastBackupReport);
}

TEST_F(StatisticsDlgTest, TypingInTheMaskBoxWritesTheMaskAtOnce) {
    settings_.DoLineCount = true;
    Execute([&] {
        // Moves the cursor to the end without selecting, so that the typed text is appended and
        // replaces nothing.
        dialog_.LineCountMaskEd->end(false);
        Type(dialog_.LineCountMaskEd, ";*.hpp");
        EXPECT_EQ(settings_.LineCountMask, "*.cpp;*.h;*.hpp");
        // This character takes two bytes in Shift-JIS, the second of which is 0x5C, the backslash,
        // and both must arrive in the mask unchanged.
        Type(dialog_.LineCountMaskEd, ";表");
        EXPECT_EQ(settings_.LineCountMask, "*.cpp;*.h;*.hpp;" + Sjis("表"));
    });
}

TEST_F(StatisticsDlgTest, ATypedCharacterShiftJisCannotHoldIsRefused) {
    settings_.DoLineCount = true;
    Execute([&] {
        dialog_.LineCountMaskEd->end(false);
        Type(dialog_.LineCountMaskEd, "한");
        // Both the setting and the box keep the old mask, so the two do not drift apart after a
        // refusal.
        EXPECT_EQ(settings_.LineCountMask, "*.cpp;*.h");
        EXPECT_EQ(dialog_.LineCountMaskEd->text(), "*.cpp;*.h");
    });
    // Exactly one message is expected for the one refused character; the check also guards the
    // index below.
    ASSERT_EQ(services_.Boxes.size(), 1u);
    EXPECT_EQ(services_.Boxes[0].Caption, Sjis("項目入力エラー"));
}

// A mask the box cannot show exactly is shown with U+FFFD, which has no
// Shift-JIS form: the dialog's own refreshing must not write it back.
TEST_F(StatisticsDlgTest, RefreshingWritesNoMask) {
    // 0x81 is the first half of a two-byte Shift-JIS character, so on its own it cannot be
    // decoded.
    const std::string mask = "*.c;\x81";
    settings_.LineCountMask = mask;
    Execute([&] {
        dialog_.LineCountEnabledBtn->click();
        dialog_.TotalRestBtn->click();
        dialog_.LineCountDisabledBtn->click();
    });
    EXPECT_EQ(settings_.LineCountMask, mask);
    // A message here would mean that the replaced character in the box had been taken for the
    // user's typing.
    EXPECT_TRUE(services_.Boxes.empty());
}

TEST_F(StatisticsDlgTest, TheMaskEditorEditsTheMaskByteForByte) {
    settings_.DoLineCount = true;
    settings_.LineCountMask = "*.c;\x81";
    // Runs the editor once, adding *.h and then pressing OK or Cancel. The script is queued before
    // the button is clicked, because the click shows the editor.
    const auto editOnce = [&](bool ok) {
        ScriptEditor([ok](TEMaskEditDlg& editor) {
            editor.MaskEdit->setText("*.h");
            editor.AddBtn->click();
            (ok ? editor.OKBtn : editor.CancelBtn)->click();
            return Outcome(editor);
        });
        dialog_.LineCountMaskEditBtn->click();
    };
    // Cancel goes first, so the second pass starts from an unchanged mask. Only OK appends the
    // entry after a semicolon, and the lone 0x81 survives the trip through the editor.
    Execute([&] {
        editOnce(false);
        EXPECT_EQ(settings_.LineCountMask, "*.c;\x81");
        editOnce(true);
        EXPECT_EQ(settings_.LineCountMask, "*.c;\x81;*.h");
    });
    // The dialog itself plus the editor shown twice.
    EXPECT_EQ(services_.DialogTitles.size(), 3u);
}

TEST_F(StatisticsDlgTest, TheReportButtonShowsTheLastBackupReport) {
    // The stored report is Shift-JIS with CR LF line ends; the memo hands it back as Unicode with
    // bare line feeds.
    settings_.Statistics.LastBackupReport = Sjis("バックアップ開始\r\nsrc/a.cpp\r\n");
    QString shown;
    Execute([&] {
        services_.DialogScripts.push_back([&](QDialog& report) {
            shown = dynamic_cast<TLastBackupReportDlg&>(report).Memo->toPlainText();
            // The script gives the outcome itself, without pressing a button in the report dialog.
            return int(QDialog::Accepted);
        });
        dialog_.BackupReportBtn->click();
    });
    EXPECT_EQ(shown, Q("バックアップ開始\nsrc/a.cpp\n"));
}

TEST_F(StatisticsDlgTest, TheMakersLineOpensTheMakersPage) {
    Execute([&] { QTest::mouseClick(dialog_.Label3, Qt::LeftButton); });
    // Comparing the whole list also proves that the page was opened only once.
    EXPECT_EQ(services_.Opened, std::vector<std::string>{std::string(kMakerWebAddress)});
}

}  // namespace
