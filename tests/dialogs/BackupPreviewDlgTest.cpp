// The preview of a backup: the tree, totals, largest files, what is left out
// and what changed since the newest archive, as the backup's own walk finds
// them; the tree against what a backup of the same request stores; and a
// walk stopped by 中止 or by closing.
#include "dialogs/BackupPreviewDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "ArchiveTestSupport.h"
#include "archive/BackupFile.h"

namespace fs = std::filesystem;

namespace {

void WaitUntilShown(const TBackupPreviewDlg& dialog) {
    // qWaitFor keeps the event loop running while it polls, so the dialog can take in its walk's
    // results. A timeout after ten seconds is recorded as a failure, but the caller carries on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Shown(); }, 10000)) << "the walk never ended";
}

// The file rows of the tree by their path of names ("sub/util.h"), with their size and change columns.
std::map<std::string, QStringList> Files(const TBackupPreviewDlg& dialog) {
    std::map<std::string, QStringList> rows;
    // The lambda is held in a std::function so that it can call itself by reference. A row without
    // children counts as a file, so a folder row with nothing below it would be listed as one too.
    std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* item,
                                                                         const std::string& prefix) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            const std::string path = prefix + child->text(0).toStdString();
            if (child->childCount() == 0)
                rows[path] = {child->text(1), child->text(2)};
            else
                walk(child, path + "/");
        }
    };
    walk(dialog.FilesTree->invisibleRootItem(), "");
    return rows;
}

std::vector<QStringList> Rows(const QTreeWidget* list) {
    std::vector<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column) texts << list->topLevelItem(i)->text(column);
        rows.push_back(texts);
    }
    return rows;
}

class BackupPreviewDlgTest : public testing::Test {
protected:
    // Four files are to be saved: 300 + 5,000 + 13 + 5 = 5,318 bytes, the total the first test
    // expects. The other two entries of the source are there to be left out: node_modules by its
    // exclude mask, and out-link because its target lies outside the source.
    void SetUp() override {
        WriteFile(Source() / "main.cpp", std::string(300, 'm'));
        WriteFile(Source() / "big.bin", std::string(5000, 'b'));
        WriteFile(Source() / "sub" / "util.h", "#pragma once\n");
        WriteFile(Source() / "node_modules" / "x.js", "x");
        WriteFile(Source() / "表" / "ソース.h", "// x\n");
        WriteFile(scratch_.Path() / "outside.txt", "secret");
        fs::create_symlink(scratch_.Path() / "outside.txt", Source() / "out-link");
        request_.Source = scratch_.Sjis("src");
        request_.Dest = scratch_.Sjis("dest");
        request_.IncludeMasks = "*.*";
        request_.ExcludeMasks = "node_modules/";
        request_.AgeLimit = {"-1", -1};
        fs::create_directories(scratch_.Path() / "dest");
    }

    fs::path Source() const { return scratch_.Path() / "src"; }

    // Shows the preview of `request`, `act` running once the walk has ended.
    void Execute(const TBackupRequest& request, const std::function<void()>& act) {
        // The script is queued before Execute is called, since it has to act while the dialog is
        // being shown.
        services_.DialogScripts.push_back([this, act](QDialog& shown) {
            WaitUntilShown(dialog_);
            act();
            return Outcome(shown);
        });
        dialog_.Execute(request);
    }

    TScratchDir scratch_;
    TBackupRequest request_;
    QWidget owner_;
    TFakeServices services_;
    TDialogSize kept_;
    // Declared last because it is built from the services, the owner and the kept size. It is
    // therefore destroyed first and takes itself off the owner's list of children, so the owner
    // does not delete it a second time.
    TBackupPreviewDlg dialog_{services_, &owner_, kept_};
};

TEST_F(BackupPreviewDlgTest, ShowsTheTreeTotalsLargestFilesWhatIsLeftOutAndWhatChanged) {
    // No archive yet: nothing to tell changes against.
    Execute(request_, [&] {
        EXPECT_EQ(dialog_.ProgressLabel->text(), Q("調べ終わりました。"));
        const auto files = Files(dialog_);
        EXPECT_EQ(files.size(), 4u);
        EXPECT_EQ(files.at("big.bin")[0], Q("5,000"));
        EXPECT_EQ(files.at("sub/util.h")[1], Q("")) << "no archive to tell against";
        EXPECT_TRUE(files.count("表/ソース.h")) << "Shift-JIS names as the window shows them";
        // Without the recursive flag the search covers top-level rows only, so this finds the
        // folder's own row.
        const auto top = dialog_.FilesTree->findItems(Q("sub"), Qt::MatchExactly);
        // A failed ASSERT returns from this lambda alone; the rest of the test still runs.
        ASSERT_EQ(top.size(), 1);
        EXPECT_EQ(top.front()->text(1), Q("13")) << "a folder shows the bytes below it";
        EXPECT_EQ(Rows(dialog_.LargestList).front(), (QStringList{Q("5,000"), Q("big.bin")}));
        EXPECT_EQ(Rows(dialog_.LeftOutList),
                  (std::vector<QStringList>{{Q("out-link"), Q("バックアップ元の外へのリンク")},
                                            {Q("node_modules"), Q("除外するフォルダ")}}));
        EXPECT_TRUE(Rows(dialog_.ChangesList).empty());
        EXPECT_EQ(dialog_.TotalsLabel->text(), Q("4 個のファイル、5,318 バイトを保存します。"));
    });

    TFakeRunFeedback quiet;
    TBackupFile writer(quiet);
    // The preview looks for earlier archives in a folder below the destination that bears the
    // source folder's name, so the archive has to be put in dest/src.
    fs::create_directories(scratch_.Path() / "dest" / "src");
    ASSERT_TRUE(writer.Backup(scratch_.Sjis("dest/src/261218 120000.bck"), request_.Source, "*.*", "node_modules/", 0));
    // These edits must follow the backup, so that the archive holds the old state. util.h grows
    // from 13 bytes to 22, the size listed among the changes, and new.txt has no record in the
    // archive at all.
    WriteFile(Source() / "sub" / "util.h", "#pragma once // grown\n");
    WriteFile(Source() / "new.txt", "n");
    Execute(request_, [&] {
        const auto files = Files(dialog_);
        EXPECT_EQ(files.at("sub/util.h")[1], Q("変更"));
        EXPECT_EQ(files.at("new.txt")[1], Q("新規"));
        // An empty change column now means an unchanged file, whereas in the first showing it
        // meant that there was no archive to compare with.
        EXPECT_EQ(files.at("main.cpp")[1], Q(""));
        EXPECT_EQ(Rows(dialog_.ChangesList),
                  (std::vector<QStringList>{{Q("new.txt"), Q("新規"), Q("1")}, {Q("sub/util.h"), Q("変更"), Q("22")}}));
        EXPECT_TRUE(dialog_.TotalsLabel->text().contains(Q("前回 (261218 120000) から： 2個が新規または変更。")));
    });
    // The source has five files to save by now, so a count of four shows that the archive still
    // holds just what the backup put there.
    EXPECT_EQ(RecordNames(scratch_.Path() / "dest" / "src" / "261218 120000.bck").size(), 4u)
        << "the preview writes nothing";
}

// The tree is what a backup of the same request stores, on a table of masks.
TEST_F(BackupPreviewDlgTest, TheTreeHoldsExactlyTheFilesTheBackupStores) {
    const struct {
        const char* include;
        const char* exclude;
    } cases[] = {{"*.*", ""}, {"*.h;*.cpp", "node_modules/"}, {"*.*", "*.bin;sub/"}, {"*.js", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.include) + " / " + c.exclude);
        TBackupRequest request = request_;
        request.IncludeMasks = c.include;
        request.ExcludeMasks = c.exclude;
        std::vector<std::string> shown;
        Execute(request, [&] {
            for (const auto& [path, columns] : Files(dialog_)) {
                // The tree gives UTF-8 paths with slashes, the archive Shift-JIS names with
                // backslashes. Replacing after the conversion is sound because the byte of a slash
                // is never the second byte of a Shift-JIS character. A backslash byte can be one,
                // as in 表, so the reverse replacement on such a name would break it.
                std::string name = Utf8ToSjis(path).value();
                std::replace(name.begin(), name.end(), '/', '\\');
                shown.push_back(name);
            }
        });
        TFakeRunFeedback quiet;
        TBackupFile writer(quiet);
        // The archive lies outside both the source and the destination, so it is neither walked as
        // a file nor taken for an earlier archive by the next case's preview.
        const fs::path archive = scratch_.Path() / "run.bck";
        // Each case writes to the same path, so the previous case's archive is removed first. In
        // the first case there is none, and remove simply returns false.
        fs::remove(archive);
        ASSERT_TRUE(writer.Backup(scratch_.Sjis("run.bck"), request.Source, c.include, c.exclude, 0));
        std::vector<std::string> stored = RecordNames(archive);
        // The map orders its paths by their UTF-8 bytes and the records come in the order they
        // were stored. Sorting both leaves only a missing, extra or repeated name to make them
        // differ.
        std::sort(stored.begin(), stored.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, stored);
    }
}

// A walk that never ends by itself: a tree as large as the user's worst.
TBackupPreview EndlessWalk(const TBackupRequest&, const std::tm&, const TPreviewProgress& progress) {
    TBackupPreview preview;
    for (int i = 0;; ++i) {
        // Each turn adds one entry of one byte and counts it before reporting, so Files, Bytes and
        // the number of entries agree whenever the walk is stopped.
        TPreviewEntry& entry = preview.Entries.emplace_back();
        entry.Name = "file" + std::to_string(i) + ".txt";
        entry.ArchiveName = entry.Name;
        entry.Size = 1;
        ++preview.Files;
        ++preview.Bytes;
        // A false return from the progress callback is the request to stop, and the only way out
        // of this loop.
        if (!progress(preview, entry.Name)) break;
        std::this_thread::yield();
    }
    preview.Stopped = true;
    return preview;
}

TEST_F(BackupPreviewDlgTest, StopOrCloseEndsTheWalkAndStopKeepsWhatItFound) {
    // The fourth argument supplies the walk to run, so the stop can be tested without a huge tree
    // on disk.
    TBackupPreviewDlg endless(services_, &owner_, kept_, EndlessWalk);
    services_.DialogScripts.push_back([&](QDialog& shown) {
        EXPECT_FALSE(endless.Shown());
        // Waiting for the progress line first makes the click land in a walk that is already under
        // way and has reported something.
        EXPECT_TRUE(QTest::qWaitFor([&] { return endless.ProgressLabel->text().contains(Q("個のファイル")); }, 10000))
            << "the progress line follows the walk";
        endless.CancelBtn->click();
        // No events are processed between the click and this check, so the click itself must end
        // the walk and fill the tree before it returns.
        EXPECT_TRUE(endless.Shown());
        EXPECT_FALSE(endless.CancelBtn->isEnabled());
        EXPECT_EQ(endless.ProgressLabel->text(), Q("中止しました。途中までに調べたものを表示しています。"));
        // The generated names are all different, so the map merges no rows and its size can be
        // compared with the count.
        EXPECT_EQ(Files(endless).size(), static_cast<std::size_t>(endless.Preview().Files));
        EXPECT_GT(endless.Preview().Files, 0);
        return Outcome(shown);
    });
    endless.Execute(request_);
    // Closed while it walks: Execute returns, the walk stopped.
    services_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    endless.Execute(request_);
    // The first showing left this true. A new showing has to reset it, and closing the dialog
    // during the walk must not set it.
    EXPECT_FALSE(endless.Shown());
    EXPECT_EQ(kept_, (TDialogSize{endless.width(), endless.height()})) << "the size it was left at is kept";
}

}  // namespace
