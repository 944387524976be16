// The contents dialog over archives made by a backup: the tree of folders and
// files with what each record says, the filter on the files' own names, the
// counts of what is shown, and a damaged archive shown up to its damage; and
// the restore chooser opening it for the selected archive.
#include "dialogs/ArchiveContentsDlg.h"

#include "dialogs/FileVersionsDlg.h"
#include "dialogs/RestoreDlg.h"

#include "DialogTestSupport.h"
#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "run/Settings.h"
#include "ui/SpeedButton.h"

namespace fs = std::filesystem;

namespace {

// The archive is read on a thread of its own while the dialog is shown.
void WaitUntilLoaded(const TArchiveContentsDlg& dialog) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Loaded(); }, 10000)) << "the archive was never read";
}

// The versions are looked for likewise.
void WaitUntilSearched(const TFileVersionsDlg& dialog) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Searched(); }, 10000)) << "the versions were never found";
}

class ArchiveContentsDlgTest : public testing::Test {
protected:
    void SetUp() override {
        const fs::path source = scratch_.Path() / "src";
        std::string text;
        for (int i = 0; i < 200; ++i) text += "int value" + std::to_string(i % 7) + " = 0;\n";
        WriteFile(source / "main.cpp", text);
        WriteFile(source / "sub" / "util.h", "#pragma once\n");
        WriteFile(source / "sub" / "deep" / "notes.txt", "a\nb\n");
        WriteFile(source / "表" / "ソース.h", "// x\n");
        fs::create_directories(scratch_.Path() / "set");
        TFakeRunFeedback quiet;
        TBackupFile writer(quiet);
        ASSERT_TRUE(writer.Backup(ArchivePath(), scratch_.Sjis("src"), "*.*", "", 3));
    }

    std::string ArchivePath() const { return scratch_.Sjis(fs::path("set") / archive_); }

    // The rows shown, by their path of names ("sub/util.h"), with their other columns.
    static std::map<std::string, QStringList> Shown(const TArchiveContentsDlg& dialog) {
        std::map<std::string, QStringList> rows;
        std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* item,
                                                                             const std::string& prefix) {
            for (int i = 0; i < item->childCount(); ++i) {
                QTreeWidgetItem* child = item->child(i);
                if (child->isHidden()) continue;
                const std::string path = prefix + child->text(0).toStdString();
                if (child->childCount() == 0)
                    rows[path] = {child->text(1), child->text(3), child->text(4)};
                else
                    walk(child, path + "/");
            }
        };
        walk(dialog.ContentsTree->invisibleRootItem(), "");
        return rows;
    }
    std::map<std::string, QStringList> Shown() const { return Shown(dialog_); }

    // The chooser's part: show the contents of its selected archive.
    void OpenContentsFrom(TRestoreDlg& chooser) {
        services_.DialogScripts.push_back([&chooser](QDialog&) {
            chooser.ContentsBtn->click();
            return Outcome(chooser);
        });
    }

    void Execute(const std::function<void()>& act) {
        services_.DialogScripts.push_back([this, act](QDialog& shown) {
            WaitUntilLoaded(dialog_);
            act();
            return Outcome(shown);
        });
        dialog_.Execute(scratch_.Sjis("set"), "261218 120000");
    }

    const char* archive_ = "261218 120000.bck";
    QWidget owner_;
    TScratchDir scratch_;
    TFakeServices services_;
    TDialogSizes sizes_;
    TArchiveContentsDlg dialog_{services_, sizes_, &owner_};
};

TEST_F(ArchiveContentsDlgTest, ShowsTheTreeWithWhatEachRecordSaysAndFiltersByTheFilesOwnNames) {
    Execute([&] {
        EXPECT_EQ(dialog_.windowTitle(), Q("内容 - 261218 120000"));
        const auto rows = Shown();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows.at("main.cpp")[0], Q("3,200"));
        EXPECT_TRUE(rows.at("main.cpp")[1].startsWith(Q("圧縮 "))) << "packed, with its ratio";
        EXPECT_EQ(rows.at("sub/util.h")[1], Q("無圧縮"));
        EXPECT_EQ(rows.at("sub/util.h")[2], Q("あり")) << "the checksum is known";
        EXPECT_TRUE(rows.count("sub/deep/notes.txt"));
        EXPECT_TRUE(rows.count("表/ソース.h")) << "Shift-JIS names shown as the window shows them";
        EXPECT_EQ(dialog_.CountLabel->text(), Q("4 個のファイル、3,222 バイト（選択 4 個、3,222 バイト）"));

        dialog_.FilterEd->setText(Q("*.h"));
        EXPECT_EQ(Shown().size(), 2u);
        for (int i = 0; i < dialog_.ContentsTree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* top = dialog_.ContentsTree->topLevelItem(i);
            if (!top->isHidden() && top->childCount() > 0) {
                EXPECT_TRUE(top->isExpanded()) << "what it finds is in view";
            }
        }
        EXPECT_TRUE(Shown().count("sub/util.h") && Shown().count("表/ソース.h"));
        EXPECT_EQ(dialog_.CountLabel->text(), Q("2 個のファイル、18 バイト（選択 2 個、18 バイト）"));
        dialog_.FilterEd->setText(Q("nothing.*"));
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(dialog_.CountLabel->text(), Q("0 個のファイル、0 バイト（選択 0 個、0 バイト）"));
        EXPECT_FALSE(dialog_.RestoreBtn->isEnabled());
    });
    // Shown again, the filter starts empty.
    Execute([&] { EXPECT_EQ(Shown().size(), 4u); });
}

QTreeWidgetItem* Row(QTreeWidget* tree, const QString& name) {
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// What a restore takes: the files shown and checked; a folder's box is every box below it.
TEST_F(ArchiveContentsDlgTest, RestoreTakesTheFilesShownAndChecked) {
    const struct {
        const char* what;
        const char* filter;
        const char* unchecked;  // a row whose box is cleared
        std::vector<std::string> chosen;
    } cases[] = {
        {"all", "", nullptr, {"main.cpp", "sub\\util.h", "sub\\deep\\notes.txt", Sjis("表\\ソース.h")}},
        {"a folder cleared", "", "sub", {"main.cpp", Sjis("表\\ソース.h")}},
        {"a file cleared", "", "notes.txt", {"main.cpp", "sub\\util.h", Sjis("表\\ソース.h")}},
        {"filtered", "*.h", nullptr, {"sub\\util.h", Sjis("表\\ソース.h")}},
        {"filtered and cleared", "*.h", "sub", {Sjis("表\\ソース.h")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services_.DialogScripts.push_back([&](QDialog&) {
            WaitUntilLoaded(dialog_);
            dialog_.FilterEd->setText(Q(c.filter));
            if (c.unchecked) Row(dialog_.ContentsTree, Q(c.unchecked))->setCheckState(0, Qt::Unchecked);
            QCoreApplication::processEvents();  // the counts follow the boxes
            EXPECT_TRUE(dialog_.CountLabel->text().contains(Q("選択 ") + QString::number(c.chosen.size()) + Q(" 個")));
            dialog_.RestoreBtn->click();
            return Outcome(dialog_);
        });
        ASSERT_TRUE(dialog_.Execute(scratch_.Sjis("set"), "261218 120000"));
        EXPECT_EQ(dialog_.ChosenFiles, c.chosen);
    }
    // Nothing checked: the restore cannot be asked for.
    services_.DialogScripts.push_back([&](QDialog&) {
        WaitUntilLoaded(dialog_);
        for (int i = 0; i < dialog_.ContentsTree->topLevelItemCount(); ++i)
            dialog_.ContentsTree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog_.RestoreBtn->isEnabled());
        return Outcome(dialog_);
    });
    EXPECT_FALSE(dialog_.Execute(scratch_.Sjis("set"), "261218 120000"));
}

// A file's versions: every archive of the set folder, newest first, each told
// apart from the next newer one.
TEST_F(ArchiveContentsDlgTest, AFilesVersionsComeNewestFirstWithWhatChanged) {
    WriteFile(scratch_.Path() / "src" / "main.cpp", "int main() { return 1; }\n");
    TFakeRunFeedback quiet;
    TBackupFile writer(quiet);
    ASSERT_TRUE(writer.Backup(scratch_.Sjis("set/261218 130000.bck"), scratch_.Sjis("src"), "*.*", "", 3));
    fs::last_write_time(scratch_.Path() / "set" / archive_,
                        fs::last_write_time(scratch_.Path() / "set" / "261218 130000.bck") - std::chrono::hours(1));
    auto versionsOf = [&](const char* file) {
        std::vector<QStringList> rows;
        services_.DialogScripts.push_back([&, file](QDialog&) {
            WaitUntilLoaded(dialog_);
            dialog_.ContentsTree->setCurrentItem(Row(dialog_.ContentsTree, Q(file)));
            EXPECT_TRUE(dialog_.VersionsBtn->isEnabled());
            dialog_.VersionsBtn->click();
            dialog_.ContentsTree->setCurrentItem(Row(dialog_.ContentsTree, Q("sub")));
            EXPECT_FALSE(dialog_.VersionsBtn->isEnabled()) << "a folder has no versions";
            return Outcome(dialog_);
        });
        services_.DialogScripts.push_back([&](QDialog& shown) {
            auto& versions = dynamic_cast<TFileVersionsDlg&>(shown);
            WaitUntilSearched(versions);
            for (int i = 0; i < versions.VersionsList->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = versions.VersionsList->topLevelItem(i);
                rows.push_back({row->text(0), row->text(2), row->text(4)});
            }
            return int(QDialog::Rejected);
        });
        dialog_.Execute(scratch_.Sjis("set"), "261218 130000");
        return rows;
    };
    EXPECT_EQ(versionsOf("main.cpp"),
              (std::vector<QStringList>{{Q("261218 130000"), Q("25"), Q("最新")},
                                        {Q("261218 120000"), Q("3,200"), Q("次の版と異なる")}}));
    EXPECT_EQ(versionsOf("util.h"), (std::vector<QStringList>{{Q("261218 130000"), Q("13"), Q("最新")},
                                                              {Q("261218 120000"), Q("13"), Q("次の版と同じ")}}));

    // A version chosen there is what the chooser restores: that file, from that version's archive.
    TRestoreDlg chooser(services_, sizes_, &owner_);
    OpenContentsFrom(chooser);
    services_.DialogScripts.push_back([&](QDialog& shown) {
        auto& contents = dynamic_cast<TArchiveContentsDlg&>(shown);
        WaitUntilLoaded(contents);
        contents.ContentsTree->setCurrentItem(Row(contents.ContentsTree, Q("main.cpp")));
        contents.VersionsBtn->click();
        return Outcome(shown);
    });
    services_.DialogScripts.push_back([&](QDialog& shown) {
        auto& versions = dynamic_cast<TFileVersionsDlg&>(shown);
        WaitUntilSearched(versions);
        versions.VersionsList->setCurrentItem(versions.VersionsList->topLevelItem(1));
        versions.RestoreBtn->click();
        return Outcome(shown);
    });
    ASSERT_TRUE(chooser.Execute(scratch_.Sjis("set"), "/restore", "set"));
    EXPECT_EQ(chooser.ArchiveFileName, archive_) << "the older version's archive, not the one selected";
    EXPECT_EQ(chooser.ChosenFiles, std::vector<std::string>{"main.cpp"});
}

// The versions are looked for while their dialog is already shown; closed
// first, it stops the search, and its next showing searches afresh.
TEST_F(ArchiveContentsDlgTest, TheVersionsAreFoundWhileTheirDialogIsShownAndACloseStopsTheSearch) {
    for (int i = 0; i < 30; ++i)
        fs::copy_file(scratch_.Path() / "set" / archive_,
                      scratch_.Path() / "set" / ("2611" + std::to_string(10 + i) + " 120000.bck"));
    TFileVersionsDlg* versions = nullptr;
    auto showVersions = [&](std::function<void(TFileVersionsDlg&)> act) {
        services_.DialogScripts.push_back([&](QDialog&) {
            WaitUntilLoaded(dialog_);
            dialog_.ContentsTree->setCurrentItem(Row(dialog_.ContentsTree, Q("main.cpp")));
            dialog_.VersionsBtn->click();
            return Outcome(dialog_);
        });
        services_.DialogScripts.push_back([&, act](QDialog& shown) {
            versions = &dynamic_cast<TFileVersionsDlg&>(shown);
            act(*versions);
            return int(QDialog::Rejected);
        });
        dialog_.Execute(scratch_.Sjis("set"), "261218 120000");
    };
    showVersions([](TFileVersionsDlg& shown) {
        EXPECT_EQ(shown.VersionsList->topLevelItemCount(), 0);
        EXPECT_EQ(shown.NoteLabel->text(), Q("検索中..."));
        EXPECT_FALSE(shown.RestoreBtn->isEnabled());
        EXPECT_FALSE(shown.DatedRestoreBtn->isEnabled());
        WaitUntilSearched(shown);
        EXPECT_EQ(shown.VersionsList->topLevelItemCount(), 31);
        EXPECT_EQ(shown.NoteLabel->text(), Q("31 個の版"));
        EXPECT_TRUE(shown.DatedRestoreBtn->isEnabled());
    });
    showVersions([](TFileVersionsDlg&) {});
    ASSERT_TRUE(versions);
    EXPECT_FALSE(versions->Searched());
    QTest::qWait(50);  // a search left running would end and fill the list now
    EXPECT_EQ(versions->VersionsList->topLevelItemCount(), 0);
    showVersions([](TFileVersionsDlg& shown) {
        WaitUntilSearched(shown);
        EXPECT_EQ(shown.VersionsList->topLevelItemCount(), 31);
    });
}

// Both dialogs open at the sizes the settings keep and keep the sizes they are left at.
TEST_F(ArchiveContentsDlgTest, TheContentsAndVersionsOpenAtTheirKeptSizesAndKeepTheirLast) {
    sizes_ = {{500, 300}, {450, 250}, {}};
    services_.DialogScripts.push_back([&](QDialog&) {
        EXPECT_EQ(dialog_.size(), QSize(500, 300));
        dialog_.resize(520, 330);
        WaitUntilLoaded(dialog_);
        dialog_.ContentsTree->setCurrentItem(Row(dialog_.ContentsTree, Q("main.cpp")));
        dialog_.VersionsBtn->click();
        return Outcome(dialog_);
    });
    services_.DialogScripts.push_back([&](QDialog& versions) {
        EXPECT_EQ(versions.size(), QSize(450, 250));
        versions.resize(470, 260);
        return int(QDialog::Rejected);
    });
    dialog_.Execute(scratch_.Sjis("set"), "261218 120000");
    EXPECT_EQ(sizes_.Contents, (TDialogSize{520, 330}));
    EXPECT_EQ(sizes_.Versions, (TDialogSize{470, 260}));

    sizes_.Contents = {510, 310};  // as another window of the program left it
    services_.DialogScripts.push_back([&](QDialog&) {
        EXPECT_EQ(dialog_.size(), QSize(510, 310));
        return int(QDialog::Rejected);
    });
    dialog_.Execute(scratch_.Sjis("set"), "261218 120000");
}

// Closed before its contents were taken, the dialog waits for nothing but the
// reading it stops, and its next showing reads afresh.
TEST_F(ArchiveContentsDlgTest, ClosedBeforeTheContentsAreShownItShowsTheNextArchiveWhole) {
    services_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(dialog_.Execute(scratch_.Sjis("set"), "261218 120000"));
    EXPECT_FALSE(dialog_.Loaded());
    Execute([&] { EXPECT_EQ(Shown().size(), 4u); });
}

TEST_F(ArchiveContentsDlgTest, ADamagedArchiveShowsWhatItHoldsBeforeTheDamage) {
    const fs::path archive = scratch_.Path() / "set" / archive_;
    fs::resize_file(archive, fs::file_size(archive) / 2);  // inside the records
    Execute([&] {
        EXPECT_FALSE(Shown().empty());
        EXPECT_TRUE(dialog_.CountLabel->text().contains(Q("ここまで")));
    });
}

// An archive is outside input: a record name with bytes that form no
// character is shown with those bytes escaped, never dropped or blurred.
TEST_F(ArchiveContentsDlgTest, ANameWithBytesThatFormNoCharacterShowsThemEscaped) {
    const fs::path archive = scratch_.Path() / "set" / archive_;
    std::string bytes = ReadFile(archive);
    const std::size_t at = bytes.find("util.h");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '\x80';
    WriteFile(archive, bytes);
    Execute([&] {
        // No restore could place it, so it stands whole at the top.
        EXPECT_TRUE(Shown().count("sub\\<x80>til.h"));
        EXPECT_EQ(Shown().size(), 4u);
    });
}

// Files chosen in the contents close the chooser for their restore; the
// chooser's own button restores the whole archive again.
TEST_F(ArchiveContentsDlgTest, TheChooserRestoresTheFilesChosenInTheContents) {
    TRestoreDlg chooser(services_, sizes_, &owner_);
    OpenContentsFrom(chooser);
    services_.DialogScripts.push_back([&](QDialog& shown) {
        auto& contents = dynamic_cast<TArchiveContentsDlg&>(shown);
        WaitUntilLoaded(contents);
        contents.FilterEd->setText(Q("util.*"));
        contents.RestoreBtn->click();
        return Outcome(shown);
    });
    ASSERT_TRUE(chooser.Execute(scratch_.Sjis("set"), "/restore", "set"));
    EXPECT_EQ(chooser.ArchiveFileName, archive_);
    EXPECT_EQ(chooser.ChosenFiles, std::vector<std::string>{"sub\\util.h"});

    services_.DialogScripts.push_back([&](QDialog&) {
        chooser.ExecBtn->click();
        return Outcome(chooser);
    });
    ASSERT_TRUE(chooser.Execute(scratch_.Sjis("set"), "/restore", "set"));
    EXPECT_TRUE(chooser.ChosenFiles.empty()) << "the whole archive";
}

TEST_F(ArchiveContentsDlgTest, TheRestoreChooserShowsTheSelectedArchivesContents) {
    TRestoreDlg chooser(services_, sizes_, &owner_);
    OpenContentsFrom(chooser);
    services_.DialogScripts.push_back([&](QDialog& shown) {
        auto* contents = dynamic_cast<TArchiveContentsDlg*>(&shown);
        EXPECT_TRUE(contents);
        if (!contents) return int(QDialog::Rejected);
        WaitUntilLoaded(*contents);
        EXPECT_EQ(Shown(*contents).size(), 4u);
        return int(QDialog::Rejected);
    });
    chooser.Execute(scratch_.Sjis("set"), "/restore", "set");
    ASSERT_EQ(services_.DialogTitles.size(), 2u);
    EXPECT_EQ(services_.DialogTitles[1], Q("内容 - 261218 120000"));
}

}  // namespace
