/*
 * Drives the folder chooser over a small scratch tree: first the dialog itself, through SetFolder,
 * its tree and its buttons, then the BrowseFolder and SelectFolder calls that show it modally.
 * Paths go in and come out in Shift-JIS while the tree's model works on native paths, so the
 * fixture offers each path in both forms. The model loads folders in the background, so tests that
 * look at rows or their position wait for its signals first.
 */
#include "dialogs/BrowseFolderDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A scratch tree: sub/deeper, a hidden folder, a folder whose name Shift-JIS
// cannot hold, and a file.
class BrowseFolderDlgTest : public testing::Test {
protected:
    BrowseFolderDlgTest() {
        fs::create_directories(Native("sub/deeper"));
        fs::create_directory(Native(".hidden"));
        fs::create_directory(Native("한국"));
        WriteFile(Native("file.txt"), "");
    }

    fs::path Native(const char* relative) const { return scratch_.Path() / relative; }
    // Inside the fixture this hides the free function of the same name, which has to be called as
    // ::Sjis.
    std::string Sjis(const char* relative) const { return scratch_.Sjis(relative); }

    static QFileSystemModel& Folders(const TBrowseFolderDlg& dialog) {
        // Casting to a reference throws if the tree ever gets another kind of model, so the test
        // fails at once instead of using a null pointer.
        return dynamic_cast<QFileSystemModel&>(*dialog.SHTreeView->model());
    }
    static QModelIndex IndexOf(const TBrowseFolderDlg& dialog, const fs::path& native) {
        return Folders(dialog).index(QString::fromStdString(native.string()));
    }
    // Moves the tree's selection as the user does with keys or mouse.
    static void Select(TBrowseFolderDlg& dialog, const fs::path& native) {
        // Changing the current index emits the selection model's signals, just as a key press or a
        // click would.
        dialog.SHTreeView->setCurrentIndex(IndexOf(dialog, native));
    }

    TScratchDir scratch_;
    TFakeServices services_;
};

TEST_F(BrowseFolderDlgTest, OkIsOnExactlyForAnExistingFolderWithAName) {
    struct Case {
        const char* name;
        std::string folder;  // passed to SetFolder
        std::string selected;
        bool ok;
    };
    // A selected folder is not enough for OK: the root is selected and returned, yet it has no
    // name, so OK stays off. A missing path, a file and an empty text select nothing, and
    // GetFolder then gives an empty string.
    const Case cases[] = {
        {"ExistingFolder", Sjis("sub"), Sjis("sub"), true},
        {"HiddenFolderAskedFor", Sjis(".hidden"), Sjis(".hidden"), true},
        {"FolderGivenWithDotDot", Sjis("sub/deeper/.."), Sjis("sub"), true},
        {"Root", "/", "/", false},
        {"MissingFolder", Sjis("sub/missing"), "", false},
        {"File", Sjis("file.txt"), "", false},
        {"Empty", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps an earlier selection from standing in for one that
        // SetFolder failed to make.
        TBrowseFolderDlg dialog(services_, nullptr);
        dialog.SetFolder(c.folder);
        EXPECT_EQ(dialog.GetFolder(), c.selected);
        EXPECT_EQ(dialog.OkBtn->isEnabled(), c.ok);
    }
}

TEST_F(BrowseFolderDlgTest, AMissingFolderOpensTheTreeAtItsNearestExistingParent) {
    TBrowseFolderDlg dialog(services_, nullptr);
    // Two levels are missing, so the search for a parent has to climb past sub/missing to reach
    // sub. That folder is only opened, not selected, so the user does not get a folder that was
    // never asked for.
    dialog.SetFolder(Sjis("sub/missing/too"));
    EXPECT_TRUE(dialog.SHTreeView->isExpanded(IndexOf(dialog, Native("sub"))));
    EXPECT_FALSE(dialog.SHTreeView->currentIndex().isValid());
}

TEST_F(BrowseFolderDlgTest, SelectingInTheTreeSwitchesOk) {
    TBrowseFolderDlg dialog(services_, nullptr);
    dialog.SetFolder(Sjis("sub"));
    // One dialog goes through all the steps. OK starts on and must then go off, on, off and on
    // again, so a state left over from the step before fails.
    const struct {
        fs::path selected;
        bool ok;
    } steps[] = {
        {"/", false},  // no name in a parent
        {Native("sub/deeper"), true},
        {Native("한국"), false},  // no Shift-JIS path to hand back
        {scratch_.Path(), true},
    };
    for (const auto& step : steps) {
        Select(dialog, step.selected);
        EXPECT_EQ(dialog.OkBtn->isEnabled(), step.ok) << step.selected;
    }
}

// The rows of the parents arrive only after the dialog is shown, and the
// model sorts each batch later still: the folder is kept in view through it.
TEST_F(BrowseFolderDlgTest, TheSelectedFolderIsInViewOnceItsParentsHaveLoaded) {
    TBrowseFolderDlg dialog(services_, nullptr);
    QFileSystemModel& folders = Folders(dialog);
    QStringList loaded;
    // These two counters tell whether the model has settled. Every batch of rows raises the first,
    // and every sort copies it to the second, so 3 against 2 means that a batch is still unsorted.
    int inserted = 0;
    int insertedWhenSorted = 0;
    // Connected before SetFolder, so that no folder loaded early is missed.
    QObject::connect(&folders, &QFileSystemModel::directoryLoaded, [&](const QString& path) { loaded.append(path); });
    QObject::connect(&folders, &QFileSystemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&folders, &QFileSystemModel::layoutChanged, [&] { insertedWhenSorted = inserted; });
    QStringList parents;
    // Collects the folders above sub: for /tmp/x/sub these are /tmp/x, /tmp and /. The root has no
    // relative part, which ends the loop.
    for (fs::path parent = Native("sub"); parent.has_relative_path(); parent = parent.parent_path())
        parents.append(QString::fromStdString(parent.parent_path().string()));

    dialog.SetFolder(Sjis("sub/deeper"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const bool parentsLoaded =
            std::all_of(parents.begin(), parents.end(), [&](const QString& parent) { return loaded.contains(parent); });
        return parentsLoaded && insertedWhenSorted == inserted;
    })) << loaded.join(' ').toStdString();
    const QRect folder = dialog.SHTreeView->visualRect(dialog.SHTreeView->currentIndex());
    // Both rectangles are in viewport coordinates, and the whole row has to fit. With no current
    // folder the row's rectangle is null, which is contained in nothing, so that fails as well.
    EXPECT_TRUE(dialog.SHTreeView->viewport()->rect().contains(folder)) << folder.y();
}

TEST_F(BrowseFolderDlgTest, TheTreeShowsFoldersOnlyAndNoHiddenOnes) {
    TBrowseFolderDlg dialog(services_, nullptr);
    QFileSystemModel& folders = Folders(dialog);
    QSignalSpy loaded(&folders, &QFileSystemModel::directoryLoaded);
    const QString scratch = QString::fromStdString(scratch_.Path().string());
    dialog.SetFolder(scratch_.Sjis());
    dialog.show();
    dialog.SHTreeView->expand(IndexOf(dialog, scratch_.Path()));
    QStringList loadedPaths;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Each poll moves the new signals into the list and clears the spy, so paths are gathered
        // across polls and none is read twice.
        for (const QList<QVariant>& signal : loaded) loadedPaths.append(signal.at(0).toString());
        loaded.clear();
        return loadedPaths.contains(scratch);
    })) << loadedPaths.join(' ').toStdString();

    const QModelIndex parent = IndexOf(dialog, scratch_.Path());
    std::set<QString> shown;
    for (int row = 0; row < folders.rowCount(parent); ++row)
        shown.insert(folders.fileName(folders.index(row, 0, parent)));
    // An exact set: the hidden folder and file.txt must be absent, while the folder that Shift-JIS
    // cannot name is still shown, although OK refuses it.
    EXPECT_EQ(shown, (std::set<QString>{"sub", Q("한국")}));
}

TEST_F(BrowseFolderDlgTest, OkGivesTheSelectedFolderAndCancelTheTextPassedIn) {
    struct Case {
        const char* name;
        const char* initial;  // below the scratch folder
        std::function<void(TBrowseFolderDlg&)> act;
        std::optional<const char*> chosen;  // none: cancelled
    };
    // In the last case OK is disabled, and clicking a disabled button does nothing, so the dialog
    // ends as if cancelled.
    const Case cases[] = {
        {"OkOnAnotherFolder", "sub",
         [&](TBrowseFolderDlg& dialog) {
             Select(dialog, Native("sub/deeper"));
             dialog.OkBtn->click();
         },
         "sub/deeper"},
        {"OkAtTheInitialFolder", "sub", [](TBrowseFolderDlg& dialog) { dialog.OkBtn->click(); }, "sub"},
        {"Cancel", "sub",
         [&](TBrowseFolderDlg& dialog) {
             Select(dialog, Native("sub/deeper"));
             dialog.CancelBtn->click();
         },
         std::nullopt},
        {"CancelAtAMissingFolder", "missing", [](TBrowseFolderDlg& dialog) { dialog.CancelBtn->click(); },
         std::nullopt},
        {"OkIsOffAtAMissingFolder", "missing", [](TBrowseFolderDlg& dialog) { dialog.OkBtn->click(); }, std::nullopt},
    };
    const std::string label = ::Sjis("バックアップ元ディレクトリ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string initial = Sjis(c.initial);
        // Cancelling must give back the very text passed in, even when it names a folder that does
        // not exist.
        const std::string expected = c.chosen ? Sjis(*c.chosen) : initial;
        // Each case has its own services, so the titles checked at the end come from this case's
        // two dialogs alone.
        TFakeServices services;
        const auto script = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TBrowseFolderDlg&>(shown);
            EXPECT_EQ(dialog.CaptionLb->text(), Q("バックアップ元ディレクトリ"));
            c.act(dialog);
            return Outcome(dialog);
        };
        // One script for each call below, as both show a dialog of their own.
        services.DialogScripts = {script, script};

        EXPECT_EQ(BrowseFolder(services, nullptr, label, initial), expected);
        std::string folder = initial;
        // BrowseFolder returns the same text for a cancel as for OK on the initial folder; the
        // result of SelectFolder is what tells them apart.
        EXPECT_EQ(SelectFolder(services, nullptr, label, folder), c.chosen.has_value());
        EXPECT_EQ(folder, expected);
        EXPECT_EQ(services.DialogTitles, (std::vector<QString>{Q("フォルダの選択"), Q("フォルダの選択")}));
    }
}

TEST_F(BrowseFolderDlgTest, ShowsCentredOnTheScreenAtItsDesignSize) {
    services_.DialogScripts = {[](QDialog& dialog) {
        EXPECT_EQ(dialog.size(), QSize(398, 329));
        ExpectCentredOver(dialog, dialog.screen()->geometry());
        return int(QDialog::Rejected);
    }};
    BrowseFolder(services_, nullptr, "label", Sjis("sub"));
    // The size and position are checked inside the script, so this makes sure that a dialog was
    // really shown.
    EXPECT_EQ(services_.DialogTitles.size(), 1u);
}

}  // namespace
