// The settings kept between runs: read once at the end of FormCreate, written
// once in FormDestroy, through the run layer's settings model (its one table
// of keys decides names, types, defaults and order). The window copies the
// model into its widgets after loading and back before saving.
#include "app/MainForm.h"

#include "archive/BackupFile.h"
#include "run/SettingsFile.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QTimer>

#include <QLineEdit>

#include <cstdlib>
#include <exception>

namespace {

// The user's home as a Shift-JIS text, for the default directories.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home ? SjisPath(home).value_or("") : "";
}

// What went wrong with the settings file `name`, and what the window starts with.
std::string ProblemText(const TSettingsFile& settings, const std::string& name) {
    using Problem = TSettingsFile::LoadProblem;
    const std::string withWhatWasRead = SjisLiteral("\n読み込めた設定で起動します。");
    switch (settings.Problem()) {
        case Problem::Fault:
            return SjisLiteral("設定ファイルを最後まで読み込めませんでした。\n") + name + "\n" +
                   settings.FaultMessage() + withWhatWasRead;
        case Problem::EndsInElement:
        case Problem::EndsInQuotedText:
            return SjisLiteral("設定ファイルが途中で切れています。\n") + name + "\n" +
                   (settings.Problem() == Problem::EndsInElement
                        ? SjisLiteral("要素の途中で終わっているため、そこから後の設定は既定値になります。")
                        : SjisLiteral("引用符で囲まれた値の途中で終わっているため、その値は短くなっています。")) +
                   withWhatWasRead;
        case Problem::NotOurs:
            return SjisLiteral("設定ファイルの内容が、このプログラムの設定ではありません。\n") + name +
                   SjisLiteral("\n既定の設定で起動します。");
        case Problem::None:
            break;
    }
    return {};
}

}  // namespace

TAgeLimit TMainForm::ShownAgeLimit() const { return {FromQString(TimeEd->text()).value_or(""), TimeUD->Position()}; }

void TMainForm::LoadSettings() {
    // What was read up to a fault stays; the defaults fill the rest.
    ConfigFile = std::make_unique<TSettingsFile>(settingsFile_);
    HistoryRoot = &ConfigFile->HistoryRoot();
    Settings.Load(*HistoryRoot, HomeDir());
    ShowSettingsProblem();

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
    if (!AutoMode) return;
    // A set cut short would run with the defaults of what was lost, whose age limit deletes.
    if (ConfigFile->CutShort())
        QTimer::singleShot(0, this, [this] { close(); });
    else
        autoBackup_->Start();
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
    ConfigFile->Save();
}

void TMainForm::ShowSettingsProblem() {
    if (ConfigFile->Problem() == TSettingsFile::LoadProblem::None) return;
    const std::string file = SjisPath(settingsFile_).value_or(settingsFile_.filename().string());
    const std::string copy = SjisPath(ConfigFile->KeptCopy()).value_or(ConfigFile->KeptCopy().filename().string());
    application_.MessageBox(this,
                            ProblemText(*ConfigFile, file) +
                                SjisLiteral("\n\n終了時に設定を保存する前に、元のファイルを\n") + copy +
                                SjisLiteral("\nとして残します。"),
                            Caption(), MB_OK | MB_ICONWARNING);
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
