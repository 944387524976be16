#include "dialogs/RestoreDlg.h"

#include "dialogs/BrowseFolderDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "FakeVolumes.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/Settings.h"
#include "ui/SpeedButton.h"

namespace fs = std::filesystem;

namespace {

using TStrings = std::vector<std::string>;

// Enter as the user presses it: the focus moves first, and with it the
// button Enter presses.
void PressEnterIn(QWidget* widget) {
    widget->activateWindow();
    // The key press must not go out before the window is active. A failure here ends only this
    // function, and the calling script goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window()));
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_Return);
}

// One long-lived chooser over a window, on a scratch set folder; names in
// the tests are UTF-8.
class RestoreDlgTest : public testing::Test {
protected:
    RestoreDlgTest() { owner_.setGeometry(100, 50, 615, 350); }

    // Takes names without the suffix and adds ".bck"; each file just holds its own name as
    // content.
    void AddArchives(const TStrings& names) const {
        for (const std::string& name : names) WriteFile(Native(name + ".bck"), name);
    }
    fs::path Native(const std::string& name) const { return scratch_.Path() / name; }

    // The file names of the set folder.
    std::set<std::string> Files() const {
        // A set, because a directory iterator gives the entries in no particular order.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) names.insert(entry.path().filename());
        return names;
    }
    TStrings Shown() const {
        TStrings texts;
        for (int row = 0; row < dialog_.DateListBox->count(); ++row)
            texts.push_back(dialog_.DateListBox->item(row)->text().toStdString());
        return texts;
    }
    // Asks for the selection and not for the current row, which stays set when the selection is
    // cleared. -1 means that nothing is selected.
    int SelectedRow() const {
        const auto selected = dialog_.DateListBox->selectedItems();
        return selected.isEmpty() ? -1 : dialog_.DateListBox->row(selected.front());
    }
    // Selects a row as the user does; -1 takes the selection away.
    void SelectRow(int row) const {
        if (row < 0) {
            dialog_.DateListBox->clearSelection();
        } else {
            dialog_.DateListBox->setCurrentRow(row);
        }
    }

    // Runs Execute on the scratch set folder with `act` in place of the user.
    bool Execute(const std::function<void()>& act, const std::string& restoreDir = "/restore/here") {
        // At the front and not at the back: a test may already have queued scripts for dialogs
        // opened from within this one, and the chooser is shown before them.
        services_.DialogScripts.push_front([this, act](QDialog&) {
            act();
            return Outcome(dialog_);
        });
        // The folder, the target directory and the set's name go in as Shift-JIS; the last one
        // appears in the window title.
        return dialog_.Execute(scratch_.Sjis(), restoreDir, Sjis("セット1"));
    }

    QWidget owner_;
    TScratchDir scratch_;
    TFakeServices services_;
    TDialogSizes sizes_;
    // Declared last, so it is destroyed before the owner, services and sizes it was built from.
    TRestoreDlg dialog_{services_, sizes_, &owner_};
};

TEST_F(RestoreDlgTest, ListsTheVisibleArchivesAndSelectsTheLast) {
    // Three of the six files are expected in the list. The one with a leading dot counts as
    // hidden, notes.txt has another suffix, and 한국.bck has no Shift-JIS form. "a.b" shows that
    // only the final ".bck" is cut from a name.
    AddArchives({"040101 120000", "040102 090000", ".040103 080000", "a.b"});
    WriteFile(Native("notes.txt"), "");
    WriteFile(Native("한국.bck"), "");
    dialog_.ArchiveFileName = "earlier";
    EXPECT_FALSE(Execute([&] {
        EXPECT_EQ(Shown(), (TStrings{"040101 120000", "040102 090000", "a.b"}));
        EXPECT_EQ(SelectedRow(), 2);
        EXPECT_EQ(dialog_.windowTitle(), Q("リストア - セット1"));
        EXPECT_EQ(dialog_.RestoreDirEd->selectedText(), "/restore/here");
        EXPECT_EQ(dialog_.focusWidget(), dialog_.CancelBtn);
        ExpectCentredOver(dialog_, owner_.frameGeometry());
        dialog_.CancelBtn->click();
    }));
    EXPECT_EQ(dialog_.BackupFolder, scratch_.Sjis());
    EXPECT_EQ(dialog_.ArchiveFileName, "earlier") << "kept when nothing was chosen";
}

// The dialog is reused: where the list stood at the last showing does not count.
TEST_F(RestoreDlgTest, ALongListShowsTheSelectedEntryAtEveryShowing) {
    TStrings names;
    // The numbers run from 11 to 50, two digits each, so that sorting by name keeps the order of
    // creation and the last entry is row 39.
    for (int day = 1; day <= 40; ++day) names.push_back("0401" + std::to_string(10 + day) + " 120000");
    AddArchives(names);
    // The item's rectangle is in viewport coordinates, so the test is whether the last row is
    // visible in full.
    const auto lastInView = [&] {
        const QRect last = dialog_.DateListBox->visualItemRect(dialog_.DateListBox->item(39));
        return dialog_.DateListBox->viewport()->rect().contains(last);
    };
    Execute([&] {
        EXPECT_TRUE(lastInView());
        // Moves the selected entry out of view; the next showing has to scroll back to it by
        // itself.
        dialog_.DateListBox->scrollToTop();
    });
    Execute([&] { EXPECT_TRUE(lastInView()); });
}

TEST_F(RestoreDlgTest, TrueOnlyWhenClosedWithExecBtnWhileAnEntryIsSelected) {
    struct Case {
        const char* name;
        std::function<void(TRestoreDlg&)> act;
        std::optional<std::string> archive;  // none: Execute gives false
    };
    // Enter on ExecBtn chooses the entry, but Enter in the list or in the edit box closes the
    // dialog without a choice. ExecBtn with nothing selected closes it too and still counts as no
    // choice.
    const Case cases[] = {
        {"ExecBtnOnTheLast", [](TRestoreDlg& d) { d.ExecBtn->click(); }, "a.b.bck"},
        {"ExecBtnOnAnother",
         [](TRestoreDlg& d) {
             // Leaves the last entry, which is selected on opening, so that the result must follow
             // the selection.
             d.DateListBox->setCurrentRow(0);
             d.ExecBtn->click();
         },
         "040101 120000.bck"},
        {"EnterOnExecBtn", [](TRestoreDlg& d) { PressEnterIn(d.ExecBtn); }, "a.b.bck"},
        {"EnterInTheList", [](TRestoreDlg& d) { PressEnterIn(d.DateListBox); }, std::nullopt},
        {"EnterInTheEditBox", [](TRestoreDlg& d) { PressEnterIn(d.RestoreDirEd); }, std::nullopt},
        {"CancelBtn", [](TRestoreDlg& d) { d.CancelBtn->click(); }, std::nullopt},
        {"ExecBtnWithNothingSelected",
         [](TRestoreDlg& d) {
             d.DateListBox->clearSelection();
             d.ExecBtn->click();
         },
         std::nullopt},
    };
    AddArchives({"040101 120000", "a.b"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Known old values: a showing without a choice must leave both as they are, even though
        // the edit box was changed.
        dialog_.ArchiveFileName = dialog_.RestoreDirectory = "earlier";
        EXPECT_EQ(Execute([&] {
                      dialog_.RestoreDirEd->setText(Q("/typed/表"));
                      c.act(dialog_);
                      EXPECT_FALSE(dialog_.isVisible());
                  }),
                  c.archive.has_value());
        EXPECT_EQ(dialog_.ArchiveFileName, c.archive.value_or("earlier"));
        EXPECT_EQ(dialog_.RestoreDirectory, c.archive ? Sjis("/typed/表") : "earlier");
    }
}

TEST_F(RestoreDlgTest, EveryExecuteStartsAfreshFromItsArguments) {
    AddArchives({"040101 120000"});
    // The first showing lists the entry and ends as by Esc. The file is then deleted, so the
    // second showing must read the folder again to come up empty.
    Execute([] {});
    fs::remove(Native("040101 120000.bck"));
    EXPECT_FALSE(Execute(
        [&] {
            EXPECT_EQ(Shown(), TStrings{});
            EXPECT_EQ(dialog_.RestoreDirEd->text(), "/elsewhere");
            dialog_.ExecBtn->click();
        },
        "/elsewhere"))
        << "an empty list chooses nothing";
}

TEST_F(RestoreDlgTest, ADirectoryWithoutShiftJisFormIsRefusedAndTheDialogStays) {
    AddArchives({"040101 120000"});
    EXPECT_TRUE(Execute([&] {
        dialog_.RestoreDirEd->setText(Q("/tmp/한국"));
        // The text has no Shift-JIS form, so this click brings a message and no choice. The second
        // click, with a directory that can be expressed, closes the dialog.
        dialog_.ExecBtn->click();
        EXPECT_TRUE(dialog_.isVisible());
        dialog_.RestoreDirEd->setText("/tmp/ok");
        dialog_.ExecBtn->click();
    }));
    EXPECT_EQ(dialog_.RestoreDirectory, "/tmp/ok");
    // One message, from the first click only.
    ASSERT_EQ(services_.Boxes.size(), 1u);
    EXPECT_EQ(services_.Boxes[0].Caption, Sjis("項目入力エラー"));
    EXPECT_EQ(services_.Boxes[0].Style, MB_OK | MB_ICONERROR);
}

TEST_F(RestoreDlgTest, KeyboardOrderAndHandCursor) {
    std::vector<QWidget*> order;
    QWidget* widget = dialog_.ExecBtn;
    // The focus chain is a ring that also holds widgets the Tab key passes over, hence the filter.
    // The walk starts at ExecBtn and ends when it comes round to it, so the test has to stand at
    // the end of the loop.
    do {
        if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog_.ExecBtn);
    // RenameBtn, RemoveBtn and BrowseBtn are not in this order: Tab does not reach them.
    EXPECT_EQ(order,
              (std::vector<QWidget*>{dialog_.ExecBtn, dialog_.CancelBtn, dialog_.DateListBox, dialog_.RestoreDirEd}));
    for (QWidget* button : std::initializer_list<QWidget*>{dialog_.RenameBtn, dialog_.RemoveBtn, dialog_.BrowseBtn,
                                                           dialog_.ExecBtn, dialog_.CancelBtn})
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << button->metaObject()->className();
}

TEST_F(RestoreDlgTest, RenameKeepsTheEntryInPlaceAndRefusesTakenNames) {
    struct Case {
        const char* name;
        int row;
        std::optional<std::string> answer;  // Shift-JIS; none: the prompt is cancelled
        TStrings shown;                     // also the archives afterwards
        bool duplicate;
    };
    const TStrings before = {"040101 120000", "abc", "xyz"};
    // A renamed entry keeps its row even where sorting would move it: "before_update" stays at row
    // 0, ahead of "abc". "ABC" for "abc" is reported as a duplicate, since names are compared
    // without regard to case and the entry itself is not excepted. A name held by a hidden file is
    // refused without a message, and an unchanged, empty or cancelled answer does nothing.
    const Case cases[] = {
        {"SlashBecomesUnderscore", 0, "before/update", {"before_update", "abc", "xyz"}, false},
        {"SecondByteLikeABackslash", 2, Sjis("表ソ"), {"040101 120000", "abc", "表ソ"}, false},
        {"TrailingBlankKept", 1, "abc ", {"040101 120000", "abc ", "xyz"}, false},
        {"CaseOnly", 1, "ABC", before, true},
        {"AnotherEntryInOtherCase", 0, "XyZ", before, true},
        {"HiddenFileTakesTheName", 0, ".x", before, false},
        {"Unchanged", 1, "abc", before, false},
        {"Empty", 1, "", before, false},
        {"Cancelled", 1, std::nullopt, before, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder, the recorded boxes and the prompts are reset for each case, because they
        // outlive a single showing.
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) fs::remove(entry.path());
        AddArchives(before);
        // Its content is checked afterwards, which would reveal a rename that replaced the hidden
        // file.
        WriteFile(Native(".x.bck"), "hidden");
        services_.Boxes.clear();
        services_.Prompts.clear();
        services_.PromptAnswers = {c.answer};

        Execute([&] {
            SelectRow(c.row);
            dialog_.RenameBtn->click();
            EXPECT_EQ(Shown(), c.shown);
            EXPECT_EQ(SelectedRow(), c.row);
        });
        // The expected files are derived from the expected rows, so list and disk must agree; the
        // hidden file is the one extra.
        std::set<std::string> files = {".x.bck"};
        for (const std::string& name : c.shown) files.insert(name + ".bck");
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(ReadFile(Native(".x.bck")), "hidden");
        ASSERT_EQ(services_.Prompts.size(), 1u);
        EXPECT_EQ(services_.Prompts[0].Caption, Sjis("名前変更"));
        EXPECT_EQ(services_.Prompts[0].Prompt, Sjis("新しい名前を入力してください↓"));
        // The prompt starts with the entry's present name, without the suffix.
        EXPECT_EQ(services_.Prompts[0].Text, before[c.row]);
        ASSERT_EQ(services_.Boxes.size(), c.duplicate ? 1u : 0u);
        if (c.duplicate) {
            EXPECT_EQ(services_.Boxes[0].Text, Sjis("名前変更失敗"));
            EXPECT_EQ(services_.Boxes[0].Caption, Sjis("名前が重複しています"));
            EXPECT_EQ(services_.Boxes[0].Style, MB_OK | MB_ICONERROR);
        }
    }
}

TEST_F(RestoreDlgTest, RenameAndRemoveNeedASelectedEntry) {
    AddArchives({"abc"});
    Execute([&] {
        // The dialog opens with the entry selected, so the selection has to be taken away first.
        // Neither button may then ask anything or touch the file.
        SelectRow(-1);
        dialog_.RenameBtn->click();
        dialog_.RemoveBtn->click();
    });
    EXPECT_TRUE(services_.Prompts.empty());
    EXPECT_TRUE(services_.Boxes.empty());
    EXPECT_EQ(Files(), std::set<std::string>{"abc.bck"});
}

TEST_F(RestoreDlgTest, RemoveAsksThenDeletesAndSelectsTheEntryThatTookItsPlace) {
    struct Case {
        const char* name;
        TStrings archives;
        int row;
        int answer;     // to the question before the delete
        bool vanished;  // the file went by other means after the listing
        TStrings shown;
        int selected;
    };
    // Removing b from a, b, c moves c up to row 1 and selects it. Removing c leaves no row 2, so
    // the new last row 1 is selected, and -1 stands for an emptied list. After a failed delete the
    // entry stays listed and selected.
    const Case cases[] = {
        {"LastOfThree", {"a", "b", "c"}, 2, IDYES, false, {"a", "b"}, 1},
        {"MiddleOfThree", {"a", "b", "c"}, 1, IDYES, false, {"a", "c"}, 1},
        {"OnlyEntry", {"a"}, 0, IDYES, false, {}, -1},
        {"AnsweredNo", {"a", "b", "c"}, 1, IDNO, false, {"a", "b", "c"}, 1},
        {"FailedDelete", {"a", "b", "c"}, 1, IDYES, true, {"a", "b", "c"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) fs::remove(entry.path());
        AddArchives(c.archives);
        services_.Boxes.clear();
        services_.Answers = {c.answer};
        Execute([&] {
            SelectRow(c.row);
            // Must happen inside the script, after the dialog has read the folder; deleted any
            // earlier, the file would not be listed at all.
            if (c.vanished) fs::remove(Native(c.archives[c.row] + ".bck"));
            dialog_.RemoveBtn->click();
            EXPECT_EQ(Shown(), c.shown);
            EXPECT_EQ(SelectedRow(), c.selected);
            // The caption has to read the same after the click in all cases, including a refused
            // question and a failed delete.
            EXPECT_EQ(dialog_.RemoveBtn->text(), Q("削除(&D)"));
        });
        std::set<std::string> files;
        // The vanished archive is still among the shown rows but has no file, so it is left out of
        // the expected set.
        for (const std::string& name : c.shown)
            if (!c.vanished || name != c.archives[c.row]) files.insert(name + ".bck");
        EXPECT_EQ(Files(), files);
        // Just the question: a failed delete brings no second box.
        ASSERT_EQ(services_.Boxes.size(), 1u);
        EXPECT_EQ(Utf8(services_.Boxes[0].Text), "「" + c.archives[c.row] +
                                                     "」を削除します。\n削除したバックアップセットは元に戻せません。"
                                                     "よろしいですか？");
        EXPECT_EQ(Utf8(services_.Boxes[0].Caption), "バックアップセットの削除");
        EXPECT_EQ(services_.Boxes[0].Style, MB_YESNO | MB_ICONQUESTION);
    }
}

TEST_F(RestoreDlgTest, ARunOfVolumesIsOneEntryThatSaysHowManyAndWhatIsNotThere) {
    AddArchives({"261217 090000"});
    // Four runs, one for each state: whole, with a hole, with a damaged volume and with its end
    // cut off. The run of four without volumes 2 and 3 is still listed with 4. The run of three
    // without its last is listed with 2 volumes, and the note says that volume 3 and later are not
    // there.
    WriteFakeRun(Native("261218 120000.bck"), 3);
    WriteFakeRun(Native("261219 120000.bck"), 4);
    fs::remove(Native("261219 120000_2.bck"));
    fs::remove(Native("261219 120000_3.bck"));
    WriteFakeRun(Native("261220 120000.bck"), 3);
    DamageTrailer(Native("261220 120000_2.bck"));
    WriteFakeRun(Native("261221 120000.bck"), 3);
    fs::remove(Native("261221 120000_3.bck"));
    EXPECT_TRUE(Execute([&] {
        EXPECT_EQ(Shown(), (TStrings{"261217 090000", "261218 120000 （3 ボリューム）",
                                     "261219 120000 （4 ボリューム）（ボリューム 2、3 がありません）",
                                     "261220 120000 （3 ボリューム）（ボリューム 2 が壊れています）",
                                     "261221 120000 （2 ボリューム）（ボリューム 3 以降がありません）"}));
        // Row 2 is the run with two volumes gone; it can be chosen all the same.
        SelectRow(2);
        dialog_.ExecBtn->click();
    }));
    EXPECT_EQ(dialog_.ArchiveFileName, "261219 120000.bck") << "the first volume's name";
}

TEST_F(RestoreDlgTest, RenameAndRemoveOfARunActOnAllItsVolumes) {
    AddArchives({"a"});
    // The digits sort before "a", so the run is row 0.
    WriteFakeRun(Native("261218 120000.bck"), 3);
    services_.PromptAnswers = {"before"};
    // One answer for each click on RemoveBtn: the first is turned down, the second confirmed.
    services_.Answers = {IDNO, IDYES};
    Execute([&] {
        SelectRow(0);
        // "before" would sort after "a", yet the entry stays at row 0. The three files must change
        // their names together and keep their volume numbers.
        dialog_.RenameBtn->click();
        EXPECT_EQ(Shown(), (TStrings{"before （3 ボリューム）", "a"})) << "the entry keeps its place";
        EXPECT_EQ(Files(), (std::set<std::string>{"a.bck", "before.bck", "before_2.bck", "before_3.bck"}));
        dialog_.RemoveBtn->click();  // No: every volume stays
        EXPECT_EQ(Files(), (std::set<std::string>{"a.bck", "before.bck", "before_2.bck", "before_3.bck"}));
        EXPECT_EQ(Shown(), (TStrings{"before （3 ボリューム）", "a"}));
        dialog_.RemoveBtn->click();
        EXPECT_EQ(Shown(), TStrings{"a"});
    });
    EXPECT_EQ(Files(), std::set<std::string>{"a.bck"});
    ASSERT_EQ(services_.Prompts.size(), 1u);
    // Only the name is offered for editing, without the note on volumes that the list adds.
    EXPECT_EQ(services_.Prompts[0].Text, "261218 120000");
    ASSERT_EQ(services_.Boxes.size(), 2u);
    // The same question both times, and it already uses the new name.
    EXPECT_EQ(services_.Boxes[0].Text, services_.Boxes[1].Text);
    EXPECT_EQ(
        Utf8(services_.Boxes[0].Text),
        "「before」のボリューム 3 個を削除します。\n削除したバックアップセットは元に戻せません。よろしいですか？");
}

TEST_F(RestoreDlgTest, BrowseBtnPutsTheChosenFolderOrTheTextItStartedWithIntoTheEditBox) {
    fs::create_directories(Native("dest"));
    fs::create_directories(Native("other"));
    // Turns `act` into a script for the folder browser. The cast to a reference throws if some
    // other dialog is shown, so a wrong dialog cannot pass unnoticed. The inner lambda keeps a
    // copy of `act`, since the parameter is gone by the time the script runs.
    const auto browser = [](const std::function<void(TBrowseFolderDlg&)>& act) {
        return [act](QDialog& shown) {
            auto& browser = dynamic_cast<TBrowseFolderDlg&>(shown);
            EXPECT_EQ(browser.CaptionLb->text(), Q("リストア先の選択"));
            act(browser);
            return Outcome(browser);
        };
    };
    // One script for each of the three clicks on BrowseBtn below, in that order; Execute then puts
    // the chooser's own script in front of them.
    services_.DialogScripts = {
        browser([&](TBrowseFolderDlg& b) {
            // The browser opens at the folder named in the edit box, here the restore directory
            // passed to Execute.
            EXPECT_EQ(b.GetFolder(), scratch_.Sjis("dest"));
            b.SetFolder(scratch_.Sjis("other"));
            b.OkBtn->click();
        }),
        browser([](TBrowseFolderDlg& b) { b.CancelBtn->click(); }),
        browser([](TBrowseFolderDlg& b) {
            // The text 한국 has no Shift-JIS form, so the browser starts without a folder.
            EXPECT_EQ(b.GetFolder(), "");
            b.CancelBtn->click();
        }),
    };
    const QString other = Q(Native("other").string());
    Execute(
        [&] {
            dialog_.BrowseBtn->click();
            EXPECT_EQ(dialog_.RestoreDirEd->text(), other);
            EXPECT_EQ(dialog_.RestoreDirEd->selectedText(), other);
            EXPECT_EQ(dialog_.focusWidget(), dialog_.RestoreDirEd);
            // This folder does not exist. Cancelling must bring back the typed text and not a
            // folder the browser fell back to.
            dialog_.RestoreDirEd->setText(Q("/typed/missing"));
            dialog_.BrowseBtn->click();
            EXPECT_EQ(dialog_.RestoreDirEd->text(), "/typed/missing") << "cancelled";
            dialog_.RestoreDirEd->setText(Q("/tmp/한국"));
            dialog_.BrowseBtn->click();
            EXPECT_EQ(dialog_.RestoreDirEd->text(), Q("/tmp/한국"))
                << "cancelled from a text the browser cannot start at";
        },
        scratch_.Sjis("dest"));
    // The queue is used up, so each click really did open a browser.
    EXPECT_TRUE(services_.DialogScripts.empty());
}

}  // namespace
