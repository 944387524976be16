// The settings the program keeps between runs, as a model of their own: the
// recently used lists, the age limit, the compression type, the collapsed
// settings area, line counting and the statistics, all values of the element
// "/TOP/History" of the settings file; and the history sets, child elements
// of that element. Loading never fails: a value that does not read as its
// type counts as its default, so one bad value cannot lose the ones after it.
// One table of keys serves both loading and saving (Settings.cpp).
//
// Beside the keys every settings file knows, the sizes the user left the
// dialogs that can be sized at are kept under keys of this program's own:
// "ContentsDialogSize" and "VersionsDialogSize", each the text "W,H" in
// logical pixels ("600,360"). A size is written only once it is known, so a
// file whose dialogs were never sized keeps exactly its keys; a value that
// is not two positive integers loads as unknown (the dialog's default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TVELConfigElement;

// What a backup does with a file's content: store it, or compress it with
// the search depths 64, 128, 256 or unlimited. The window offers Stored and
// Depth256; every type is a valid archive method.
enum class TCompressType : int32_t { Stored = 0, Depth64 = 1, Depth128 = 2, Depth256 = 3, Unlimited = 4 };

// True for the integers that name a compression type.
bool IsCompressType(int64_t value);

// The age limit in days as the window shows it: the text of its box and the
// position of its up-down control. The limit is the text as a number, or the
// position when the text is not one; -1 keeps every archive.
struct TAgeLimit {
    std::string Text = "3";
    int32_t Position = 3;
    int32_t Days() const;
};

// The file, byte and line counts of one run.
struct TRunCounts {
    int32_t Files = 0;
    int64_t Bytes = 0;
    int64_t Lines = 0;
    // What a backup could not examine or read and passed over.
    int32_t PassedOver = 0;
    // Files stored at the length they had when opened, which changed while they were read.
    int32_t SizeChanged = 0;
    // Files the file index knew unchanged, their records copied without opening them.
    int32_t Unread = 0;
};

struct TStatistics {
    std::string LastBackupHistory;
    std::string LastBackupReport = "0";
    int64_t LastBackupHistoryByteCount = 0;
    int32_t LastBackupFileCount = 0;
    int64_t LastBackupByteCount = 0;
    int64_t LastBackupLineCount = 0;
    int32_t TotalRestoreCount = 0;
    int32_t TotalBackupCount = 0;
    int32_t TotalBackupFileCount = 0;
    int64_t TotalBackupByteCount = 0;
    int64_t TotalBackupLineCount = 0;

    // A finished backup: its counts, the size of its archive and the history
    // set it ran from. The 32-bit totals wrap like the counters they are.
    void AddBackup(const TRunCounts& counts, int64_t archiveBytes, const std::string& history);
    void AddRestore();
};

// The size a dialog was last left at; unknown (0 by 0) until then.
struct TDialogSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Known() const { return Width > 0 && Height > 0; }
    bool operator==(const TDialogSize&) const = default;
};

struct TDialogSizes {
    TDialogSize Contents;  // of an archive
    TDialogSize Versions;  // of one file
    TDialogSize Preview;   // of a backup
};

struct TSettings {
    std::vector<std::string> DestList;
    std::vector<std::string> SourceList;
    std::vector<std::string> IMaskList;
    std::vector<std::string> EMaskList;
    TAgeLimit BackupTime;
    TCompressType BackupCompress = TCompressType::Stored;
    bool HideControl = false;
    bool DoLineCount = false;
    std::string LineCountMask;
    // Not in the window, read but never written ("ReReadFiles", 1 by hand):
    // backups read every file rather than trust the file index to tell the
    // unchanged ones (for file systems whose times lie).
    bool ReReadFiles = false;
    TStatistics Statistics;
    TDialogSizes DialogSizes;

    // The settings of a first start; `home` is the user's home directory as
    // a Shift-JIS text, without a final separator.
    static TSettings Defaults(const std::string& home);
    // Every key read from `root`, each missing or unreadable one at its default.
    void Load(const TVELConfigElement& root, const std::string& home);
    void Save(TVELConfigElement& root) const;
};

// A named copy of the six values that define a backup.
struct THistorySet {
    std::string Dest;
    std::string Source;
    std::string IMask = "*.*";
    std::string EMask;
    TAgeLimit Time;
    // Kept as stored; HistorySetCompress tells the type a run of the set uses.
    int32_t Compress = 0;

    static THistorySet Read(const TVELConfigElement& set);
    // Values already in the element are replaced, missing ones added in this order.
    void Write(TVELConfigElement& set) const;
};

// Moves `text` to the top of a recently-used list, or inserts it there, and
// drops the entry pushed past the 32nd place.
void PushRecent(std::vector<std::string>& list, const std::string& text);
