// The settings kept between runs: read once at the end of FormCreate, written
// once in FormDestroy, all as values of /TOP/History in the settings file. A
// drop-down list is one text value with its entries one per CR LF line.
#include "app/MainForm.h"

#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "archive/BackupFile.h"
#include "config/ConfigExceptions.h"
#include "config/IntegerText.h"
#include "config/VelConfig.h"
#include "util/Encoding.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <limits>

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The user's home as a Shift-JIS text, for the default directories.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home ? SjisPath(home).value_or("") : "";
}

// A stored integer that does not convert counts as its default, so one bad
// value cannot keep the keys after it from loading.
int32_t ReadIntegerOr(const TVELConfigElement& element, std::string_view name, int32_t defaultValue) {
    try {
        return element.ReadInteger(name, defaultValue);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

int64_t ReadInt64Or(const TVELConfigElement& element, std::string_view name, int64_t defaultValue) {
    try {
        return element.ReadInt64(name, defaultValue);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

}  // namespace

int TMainForm::AgeLimit() const {
    const auto text = FromQString(TimeEd->text());
    const auto number = text ? ParseIntegerText(*text, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max())
                             : std::nullopt;
    return number ? static_cast<int>(*number) : TimeUD->Position();
}

void TMainForm::LoadSettings() {
    ConfigFile = std::make_unique<TVELConfigFile>();
    try {
        ConfigFile->LoadFromNativeFile(settingsFile_);
    } catch (const std::exception&) {
        // What was read up to the fault stays; the defaults fill the rest.
    }
    HistoryRoot = ConfigFile->GetElement("/TOP/History", true);
    if (!HistoryRoot) {
        // A file whose top element has another name (or none): what it holds
        // is kept under the name the program uses.
        ConfigFile->Root()->SetCaption("TOP");
        HistoryRoot = ConfigFile->GetElement("/TOP/History", true);
    }
    const TVELConfigElement& root = *HistoryRoot;

    DestComboBox->SetItems(SplitLines(root.ReadString("DestList", HomeDir() + "/Backups")));
    SourceComboBox->SetItems(SplitLines(root.ReadString("SourceList", HomeDir() + "/Project/Sample")));
    IMaskComboBox->SetItems(SplitLines(root.ReadString(
        "IMaskList", "*.*\r\n*.cpp;*.c;*.h;*.pas;*.bpr;*.dpr;*.rc;*.res;*dcr;*.ico;*.dsp;*.dsw;*.vcproj;*.sln")));
    EMaskComboBox->SetItems(SplitLines(root.ReadString(
        "EMaskList",
        "*.exe;*.dcu;*.lib;*.dll;*.obj;*.~*\r\n*.exe;*.obj;*.lib;*.dll;*.~*\r\n*.exe;*.obj;debug.log\r\n")));

    TimeEd->setText(ToQString(root.ReadString("BackupTime", "3")));
    TimeUD->SetPosition(ReadIntegerOr(root, "BackupTime", 3));
    CompressTypeLbTag = ReadIntegerOr(root, "BackupCompress", 0);
    try {
        if (root.ReadInteger("HideControl", 0) != 0) HideBtnClick();
    } catch (const std::exception&) {
        // A broken value leaves the settings area as it is.
    }
    PressCompressButton();
    for (TComboBox* box : {DestComboBox, SourceComboBox, IMaskComboBox, EMaskComboBox}) {
        box->SetText("");
        if (box->count() > 0) box->SetItemIndex(0);
    }

    DoLineCount = ReadIntegerOr(root, "DoLineCount", 0) != 0;
    LineCountMask = root.ReadString("LineCountMask", "*.cpp;*.c;*.h;*.hpp;*.pas;*.inc");
    LastBackupHistory = root.ReadString("LastBackupHistory", SjisLiteral("（まだ、一度も実行していません。）"));
    LastBackupHistoryByteCount = ReadInt64Or(root, "LastBackupHistoryByteCount", 0);
    LastBackupFileCount = ReadIntegerOr(root, "LastBackupFileCount", 0);
    LastBackupByteCount = ReadInt64Or(root, "LastBackupByteCount", 0);
    LastBackupLineCount = ReadInt64Or(root, "LastBackupLineCount", 0);
    LastBackupReport = root.ReadString("LastBackupReport", "0");
    TotalRestoreCount = ReadIntegerOr(root, "TotalRestoreCount", 0);
    TotalBackupCount = ReadIntegerOr(root, "TotalBackupCount", 0);
    TotalBackupFileCount = ReadIntegerOr(root, "TotalBackupFileCount", 0);
    TotalBackupByteCount = ReadInt64Or(root, "TotalBackupByteCount", 0);
    TotalBackupLineCount = ReadInt64Or(root, "TotalBackupLineCount", 0);

    if (AutoMode) AutoBackupTimer->start();
}

void TMainForm::SaveSettings() {
    TVELConfigElement& root = *HistoryRoot;
    root.WriteString("DestList", JoinLines(DestComboBox->Items()));
    root.WriteString("SourceList", JoinLines(SourceComboBox->Items()));
    root.WriteString("IMaskList", JoinLines(IMaskComboBox->Items()));
    root.WriteString("EMaskList", JoinLines(EMaskComboBox->Items()));
    root.WriteInteger("BackupTime", AgeLimit());
    root.WriteInteger("BackupCompress", CompressTypeLbTag);
    root.WriteInteger("HideControl", HideBtn->Tag());
    root.WriteInteger("DoLineCount", DoLineCount ? 1 : 0);
    root.WriteString("LineCountMask", LineCountMask);
    root.WriteString("LastBackupHistory", LastBackupHistory);
    root.WriteString("LastBackupReport", LastBackupReport);
    root.WriteInt64("LastBackupHistoryByteCount", LastBackupHistoryByteCount);
    root.WriteInteger("LastBackupFileCount", LastBackupFileCount);
    root.WriteInt64("LastBackupByteCount", LastBackupByteCount);
    root.WriteInt64("LastBackupLineCount", LastBackupLineCount);
    root.WriteInteger("TotalRestoreCount", TotalRestoreCount);
    root.WriteInteger("TotalBackupCount", TotalBackupCount);
    root.WriteInteger("TotalBackupFileCount", TotalBackupFileCount);
    root.WriteInt64("TotalBackupByteCount", TotalBackupByteCount);
    root.WriteInt64("TotalBackupLineCount", TotalBackupLineCount);

    std::error_code ignored;
    std::filesystem::create_directories(settingsFile_.parent_path(), ignored);
    ConfigFile->SaveToNativeFile(settingsFile_);
}

void TMainForm::FormDestroy() {
    if (!ConfigFile) return;
    std::exception_ptr failure;
    try {
        SaveSettings();
    } catch (...) {
        failure = std::current_exception();
    }
    HistoryRoot = nullptr;
    ConfigFile.reset();
    BackupFile.reset();
    if (failure) std::rethrow_exception(failure);
}
