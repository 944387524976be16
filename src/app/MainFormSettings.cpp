// The settings kept between runs: read once at the end of FormCreate, written
// once in FormDestroy, through the run layer's settings model (its one table
// of keys decides names, types, defaults and order). The window copies the
// model into its widgets after loading and back before saving.
#include "app/MainForm.h"

#include "archive/BackupFile.h"
#include "config/VelConfig.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "ui/WindowTimer.h"
#include "util/Encoding.h"

#include <QLineEdit>

#include <cstdlib>
#include <exception>

namespace {

// The user's home as a Shift-JIS text, for the default directories.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home ? SjisPath(home).value_or("") : "";
}

}  // namespace

TAgeLimit TMainForm::ShownAgeLimit() const { return {FromQString(TimeEd->text()).value_or(""), TimeUD->Position()}; }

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
    Settings.Load(*HistoryRoot, HomeDir());

    DestComboBox->SetItems(Settings.DestList);
    SourceComboBox->SetItems(Settings.SourceList);
    IMaskComboBox->SetItems(Settings.IMaskList);
    EMaskComboBox->SetItems(Settings.EMaskList);
    TimeEd->setText(ToQString(Settings.BackupTime.Text));
    TimeUD->SetPosition(Settings.BackupTime.Position);
    CompressTypeLbTag = static_cast<int>(Settings.BackupCompress);
    if (Settings.HideControl) HideBtnClick();
    PressCompressButton();
    for (TComboBox* box : {DestComboBox, SourceComboBox, IMaskComboBox, EMaskComboBox}) {
        box->SetText("");
        if (box->count() > 0) box->SetItemIndex(0);
    }
    if (AutoMode) AutoBackupTimer->SetEnabled(true);
}

void TMainForm::SaveSettings() {
    Settings.DestList = DestComboBox->Items();
    Settings.SourceList = SourceComboBox->Items();
    Settings.IMaskList = IMaskComboBox->Items();
    Settings.EMaskList = EMaskComboBox->Items();
    Settings.BackupTime = ShownAgeLimit();
    Settings.BackupCompress = static_cast<TCompressType>(CompressTypeLbTag);
    Settings.HideControl = HideBtn->Tag() != 0;
    Settings.Save(*HistoryRoot);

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
