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

TAgeLimit TMainForm::ShownAgeLimit() const {
    return {FromQString(controls_.TimeEd->text()).value_or(""), controls_.TimeUD->Position()};
}

void TMainForm::LoadSettings() {
    // What was read up to a fault stays; the defaults fill the rest.
    configFile_ = std::make_unique<TSettingsFile>(settingsFile_);
    historyRoot_ = &configFile_->HistoryRoot();
    settings_.Load(*historyRoot_, HomeDir());
    ShowSettingsProblem();

    controls_.DestComboBox->SetItems(settings_.DestList);
    controls_.SourceComboBox->SetItems(settings_.SourceList);
    controls_.IMaskComboBox->SetItems(settings_.IMaskList);
    controls_.EMaskComboBox->SetItems(settings_.EMaskList);
    controls_.TimeEd->setText(ToQString(settings_.BackupTime.Text));
    controls_.TimeUD->SetPosition(settings_.BackupTime.Position);
    controls_.CompressTypeLbTag = static_cast<int>(settings_.BackupCompress);
    if (settings_.HideControl) HideBtnClick();
    PressCompressButton();
    for (TComboBox* box :
         {controls_.DestComboBox, controls_.SourceComboBox, controls_.IMaskComboBox, controls_.EMaskComboBox}) {
        box->SetText("");
        if (box->count() > 0) box->SetItemIndex(0);
    }
    if (!autoMode_) return;
    // A set cut short would run with the defaults of what was lost, whose age limit deletes.
    if (configFile_->CutShort())
        QTimer::singleShot(0, this, [this] { close(); });
    else
        autoBackup_->Start();
}

void TMainForm::SaveSettings() {
    settings_.DestList = controls_.DestComboBox->Items();
    settings_.SourceList = controls_.SourceComboBox->Items();
    settings_.IMaskList = controls_.IMaskComboBox->Items();
    settings_.EMaskList = controls_.EMaskComboBox->Items();
    settings_.BackupTime = ShownAgeLimit();
    settings_.BackupCompress = static_cast<TCompressType>(controls_.CompressTypeLbTag);
    settings_.HideControl = controls_.HideBtn->Tag() != 0;
    settings_.Save(*historyRoot_);
    configFile_->Save();
}

void TMainForm::ShowSettingsProblem() {
    if (configFile_->Problem() == TSettingsFile::LoadProblem::None) return;
    const std::string file = SjisPath(settingsFile_).value_or(settingsFile_.filename().string());
    const std::string copy = SjisPath(configFile_->KeptCopy()).value_or(configFile_->KeptCopy().filename().string());
    application_.MessageBox(this,
                            ProblemText(*configFile_, file) +
                                SjisLiteral("\n\n終了時に設定を保存する前に、元のファイルを\n") + copy +
                                SjisLiteral("\nとして残します。"),
                            Caption(), MB_OK | MB_ICONWARNING);
}

bool TMainForm::SettingsCutShort() const { return configFile_->CutShort(); }

void TMainForm::FormDestroy() {
    if (!configFile_) return;
    std::exception_ptr failure;
    try {
        SaveSettings();
    } catch (...) {
        failure = std::current_exception();
    }
    historyRoot_ = nullptr;
    configFile_.reset();
    backupFile_.reset();
    if (failure) std::rethrow_exception(failure);
}
