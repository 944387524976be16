/*
 * Checks how settings pass between memory and the configuration tree: loading replaces unusable
 * values with defaults, saving writes text that loads back equal, and small helpers keep recent
 * lists and running totals. The trees are built in memory, so no settings file is touched. Loading
 * takes the home folder as an argument, from which a default path is built.
 */
#include "run/Settings.h"

#include <gtest/gtest.h>

#include "config/VelConfig.h"
#include "util/Encoding.h"

namespace {

TEST(SettingsModel, UnreadableOrUnknownValuesLoadAsTheirDefaults) {
    TVELConfigFile file;
    // The list is one text whose escaped line break splits it into two entries. SourceList has no
    // key here, so its default is built from the home folder. A BackupTime of -1 is a legal value
    // and is kept.
    file.LoadFromBuffer(
        "[TOP] { [History] { <BackupCompress> \"7\" <DoLineCount> \"x\" <BackupTime> \"-1\" <TotalBackupCount> \"2\" "
        "<DestList> \"/a\\r\\n/b\" } }");
    TSettings settings;
    settings.Load(*file.GetElement("/TOP/History", false), "/home/u");
    EXPECT_EQ(settings.BackupCompress, TCompressType::Stored) << "7 names no compression type";
    EXPECT_FALSE(settings.DoLineCount);
    EXPECT_EQ(settings.BackupTime.Days(), -1);
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 2);
    EXPECT_EQ(settings.DestList, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(settings.SourceList, std::vector<std::string>{"/home/u/Project/Sample"});

    for (int32_t type : {1, 3, 4}) {
        TVELConfigFile stored;
        stored.GetElement("/TOP/History", true)->WriteInteger("BackupCompress", type);
        settings.Load(*stored.GetElement("/TOP/History", false), "/home/u");
        EXPECT_EQ(static_cast<int32_t>(settings.BackupCompress), type);
    }
}

TEST(SettingsModel, SavedSettingsLoadBackTheSame) {
    TSettings settings = TSettings::Defaults("/h");
    settings.DestList = {"/x", SjisLiteral("/表")};
    // An empty list has to survive the round trip as empty, distinct from a missing key.
    settings.EMaskList = {};
    settings.BackupTime = {"abc", 12};
    settings.BackupCompress = TCompressType::Depth256;
    settings.HideControl = true;
    settings.Statistics.TotalBackupByteCount = 1LL << 40;
    settings.Statistics.LastBackupReport = "line\r\nline";
    TVELConfigFile file;
    TVELConfigElement& root = *file.GetElement("/TOP/History", true);
    settings.Save(root);
    EXPECT_EQ(root.ReadInteger("BackupTime", 0), 12) << "a text that is no number saves the position";

    TSettings loaded;
    // Another home folder than the one the defaults came from, so a path filled in from a default
    // would differ from the saved one.
    loaded.Load(root, "/other");
    EXPECT_EQ(loaded.DestList, settings.DestList);
    EXPECT_TRUE(loaded.EMaskList.empty());
    EXPECT_EQ(loaded.BackupTime.Days(), 12);
    EXPECT_EQ(loaded.BackupCompress, TCompressType::Depth256);
    EXPECT_TRUE(loaded.HideControl);
    EXPECT_EQ(loaded.Statistics.TotalBackupByteCount, 1LL << 40);
    EXPECT_EQ(loaded.Statistics.LastBackupReport, "line\r\nline");
    EXPECT_EQ(loaded.LineCountMask, settings.LineCountMask);
}

TEST(SettingsModel, HistorySetWritesItsValuesInOrderAndReadsThemBack) {
    TVELConfigFile file;
    TVELConfigElement& set = *file.Root()->AddElement("work");
    THistorySet values{"/d", "/s", "*.cpp", "*.obj", {"7", 7}, 3};
    values.Write(set);
    // Stops the test on a wrong count, since the indexes 0 and 5 below need six values.
    ASSERT_EQ(set.ValueCount(), 6);
    EXPECT_EQ(set.Values(0)->Name(), "Dest");
    EXPECT_EQ(set.Values(5)->Name(), "Compress");
    THistorySet read = THistorySet::Read(set);
    EXPECT_EQ(read.Source, "/s");
    EXPECT_EQ(read.EMask, "*.obj");
    EXPECT_EQ(read.Time.Text, "7");
    EXPECT_EQ(read.Compress, 3);
    EXPECT_EQ(THistorySet::Read(*file.Root()->AddElement("empty")).IMask, "*.*");
}

TEST(SettingsModel, PushRecentMovesOrInsertsAtTheTopAndKeepsThirtyTwo) {
    std::vector<std::string> list;
    // 34 entries, two above the limit. Pushing 5 moves it from index 5 to the top, which shifts 0
    // to 4 down by one, and drops the last, leaving 33. Pushing new adds one and drops one, so the
    // size stays 33.
    for (int i = 0; i < 34; ++i) list.push_back(std::to_string(i));
    PushRecent(list, "5");
    EXPECT_EQ(list[0], "5");
    EXPECT_EQ(list[5], "4");
    EXPECT_EQ(list.size(), 33u) << "a longer list read from the file loses one entry per push";
    PushRecent(list, "new");
    EXPECT_EQ(list.size(), 33u);
    EXPECT_EQ(list[0], "new");
    EXPECT_EQ(list[1], "5");
    // After the cut the list holds new, 5 and then 0 to 30 without 5, 32 entries; one more makes
    // 33 and the last is dropped.
    list.resize(32);
    PushRecent(list, "newer");
    EXPECT_EQ(list.size(), 32u);
    EXPECT_EQ(list.back(), "29") << "\"30\", the 33rd entry, is pushed out";
}

TEST(SettingsModel, StatisticsTotalsWrapAndBytesCountPastFourGigabytes) {
    TStatistics statistics;
    // One more than the largest 32-bit value wraps to the smallest, while the byte total is 64
    // bits wide and passes 4294967296 without wrapping.
    statistics.TotalBackupCount = INT32_MAX;
    statistics.TotalBackupByteCount = 4LL << 30;
    statistics.AddBackup({2, 10, 1}, 99, "h");
    EXPECT_EQ(statistics.TotalBackupCount, INT32_MIN);
    EXPECT_EQ(statistics.TotalBackupByteCount, (4LL << 30) + 10);
    EXPECT_EQ(statistics.LastBackupHistoryByteCount, 99);
}

// The dialogs' sizes: "W,H" text under keys of their own, read back as
// written; anything but two positive integers is the dialog's default.
TEST(SettingsModel, DialogSizesLoadAsWrittenAndBadTextsAsUnknown) {
    const struct {
        const char* stored;  // nullptr: no such key
        TDialogSize loaded;
    } cases[] = {
        {"640,400", {640, 400}},
        {" 300, 200", {300, 200}},
        {nullptr, {}},
        {"", {}},
        {"640", {}},
        {"640x400", {}},
        {"0,400", {}},
        {"-640,400", {}},
        {"640,400,1", {}},
        {"640,", {}},
        {"9999999999,400", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        TVELConfigFile file;
        TVELConfigElement& root = *file.GetElement("/TOP/History", true);
        if (c.stored) root.WriteString("VersionsDialogSize", c.stored);
        TSettings settings;
        settings.Load(root, "/h");
        EXPECT_EQ(settings.DialogSizes.Versions, c.loaded);
        // No case stores this key, so one dialog's text must not leak into another's size.
        EXPECT_FALSE(settings.DialogSizes.Contents.Known());
    }

    TSettings settings = TSettings::Defaults("/h");
    TVELConfigFile file;
    TVELConfigElement& root = *file.GetElement("/TOP/History", true);
    settings.Save(root);
    EXPECT_FALSE(root.FindValue("ContentsDialogSize")) << "an unknown size is not written";
    // Three different sizes, so that keys mixed up between dialogs would show.
    settings.DialogSizes = {{600, 360}, {720, 1280}, {610, 390}};
    settings.Save(root);
    EXPECT_EQ(root.ReadString("ContentsDialogSize", ""), "600,360");
    TSettings loaded;
    loaded.Load(root, "/h");
    EXPECT_EQ(loaded.DialogSizes.Contents, settings.DialogSizes.Contents);
    EXPECT_EQ(loaded.DialogSizes.Versions, settings.DialogSizes.Versions);
    EXPECT_EQ(loaded.DialogSizes.Preview, settings.DialogSizes.Preview);
}

}  // namespace
