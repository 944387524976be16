/*
 * Checks what loading reports about a settings file and what saving does to it. Loading sorts the
 * file into a problem kind and keeps the values it could read; the first save then copies a
 * problem file aside before writing a new one. The tests follow that order: write the file, load
 * it, inspect the state, save, and compare what is on disk.
 */
#include "run/SettingsFile.h"

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "config/ConfigExceptions.h"
#include "config/VelConfig.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
protected:
    // Has to be declared first: both paths below are initialised from it.
    TScratchDir scratch_;
    const fs::path file_ = scratch_.Path() / "sorvane.cfg";
    const fs::path copy_ = scratch_.Path() / "sorvane.cfg.bak";
};

TEST_F(SettingsFileTest, OurFileOrNoneIsSavedWithoutACopy) {
    // The null pointer stands for no file at all and the empty string for an empty one. The cast
    // gives the list a single element type.
    for (const char* content : {static_cast<const char*>(nullptr), "", "[TOP] { [History] { <BackupTime> \"5\" } }"}) {
        SCOPED_TRACE(content ? content : "no file");
        fs::remove(file_);
        if (content) WriteFile(file_, content);
        TSettingsFile settings(file_);
        EXPECT_EQ(settings.Problem(), TSettingsFile::LoadProblem::None);
        settings.HistoryRoot().WriteInteger("TotalBackupCount", 1);
        settings.Save();
        EXPECT_NE(ReadFile(file_).find("TotalBackupCount"), std::string::npos);
        EXPECT_FALSE(fs::exists(copy_));
    }
}

// A file that did not load as ours, or stops midway, is kept byte for byte
// before the save replaces it; what it held before a fault or a cut is still
// used.
TEST_F(SettingsFileTest, AProblemFileIsCopiedBeforeTheFirstSave) {
    using Problem = TSettingsFile::LoadProblem;
    // readBack is the BackupTime expected after loading, with empty meaning none was kept. In the
    // first case the repeated BackupTime is the fault, and the 5 before it survives.
    const struct {
        const char* what;
        std::string content;
        Problem problem;
        const char* readBack;
    } cases[] = {
        {"a fault after a value", "[TOP] { [History] { <BackupTime> \"5\" <BackupTime> \"6\" } }", Problem::Fault, "5"},
        {"another root", "[Other] { [History] { <BackupTime> \"5\" } }", Problem::NotOurs, "5"},
        {"no tree at all", "\xFF\xFE garbage", Problem::NotOurs, ""},
        {"no history element", "[TOP] { <BackupTime> \"5\" }", Problem::NotOurs, ""},
        {"cut before a set's age limit", "[TOP] { [History] { <BackupTime> \"5\" [a] { <Dest> \"/d\" <Time>",
         Problem::EndsInElement, "5"},
        {"cut after a set's last value",
         "[TOP] {\r\n [History] {\r\n  <BackupTime> \"5\"\r\n  [a] { <Time> \"-1\" }\r\n", Problem::EndsInElement, "5"},
        {"cut inside a set's path", "[TOP] { [History] { <BackupTime> \"5\" [a] { <Dest> \"/home/us",
         Problem::EndsInQuotedText, "5"},
        {"cut before the history element", "[TOP] { <BackupTime> \"5\"", Problem::EndsInElement, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy left by the previous case would push this one's copy to another name.
        fs::remove(copy_);
        WriteFile(file_, c.content);
        TSettingsFile settings(file_);
        EXPECT_EQ(settings.Problem(), c.problem);
        EXPECT_EQ(settings.CutShort(), c.problem == Problem::EndsInElement || c.problem == Problem::EndsInQuotedText);
        EXPECT_EQ(settings.Problem() == Problem::Fault, !settings.FaultMessage().empty());
        // The name is already settled here, before the save creates the copy.
        EXPECT_EQ(settings.KeptCopy(), copy_);
        EXPECT_EQ(settings.HistoryRoot().ReadString("BackupTime", ""), c.readBack);
        EXPECT_EQ(settings.HistoryRoot().ValueCount(), c.readBack[0] ? 1 : 0) << "no placeholder is left";
        EXPECT_LE(settings.HistoryRoot().ElementCount(), 1);
        EXPECT_EQ(ReadFile(file_), c.content) << "loading never writes";
        settings.Save();
        EXPECT_EQ(ReadFile(copy_), c.content);
        // Even a file with another root is written back under TOP.
        EXPECT_NE(ReadFile(file_).find("[TOP] {"), std::string::npos);
    }
}

TEST_F(SettingsFileTest, AnEarlierCopyIsNeverReplacedAndASecondSaveCopiesNothing) {
    WriteFile(copy_, "earlier");
    WriteFile(file_, "[Other] {}");
    TSettingsFile settings(file_);
    const fs::path second = scratch_.Path() / "sorvane.cfg.bak.1";
    EXPECT_EQ(settings.KeptCopy(), second);
    settings.Save();
    // By now the file on disk is the saved one, so another copy would keep nothing of the
    // original.
    settings.Save();
    EXPECT_EQ(ReadFile(copy_), "earlier");
    EXPECT_EQ(ReadFile(second), "[Other] {}");
    EXPECT_FALSE(fs::exists(scratch_.Path() / "sorvane.cfg.bak.2"));
}

// Something that is there but cannot be read is never written over.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsLeftAsItIs) {
    // A folder in the file's place cannot be read as a file, whatever rights the tests run with.
    fs::create_directories(file_ / "inside");
    TSettingsFile settings(file_);
    EXPECT_EQ(settings.Problem(), TSettingsFile::LoadProblem::Fault);
    EXPECT_THROW(settings.Save(), EFCreateError);
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
}

}  // namespace
