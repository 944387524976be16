// Start-up of the main window: the controls of the window design on three
// stacked panels at fixed positions, tab order, key preview, and the small
// handlers that are not part of a run or a setting.
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "archive/BackupFile.h"
#include "dialogs/DialogControls.h"
#include "dialogs/NameDlg.h"
#include "dialogs/RestoreDlg.h"
#include "platform/ProgramDirectory.h"
#include "platform/SettingsPlace.h"
#include "run/HistorySets.h"
#include "run/SettingsFile.h"
#include "ui/CGauge.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/Desktop.h"
#include "ui/Pictures.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 615;
constexpr int kClientHeight = 350;
constexpr int kTopPanelHeight = 33;
constexpr int kBottomPanelHeight = 75;
constexpr int kEscape = 27;

QFont UiFont(const QStringList& families) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFrame* Panel(QWidget* parent, QFrame::Shadow shadow = QFrame::Plain) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(shadow == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel);
    panel->setFrameShadow(shadow);
    return panel;
}

// The window's buttons take no focus from the keyboard: Enter belongs to the default button.
QPushButton* Button(QWidget* parent, const char* caption, QRect geometry) {
    auto* button = MakeButton(parent, caption, geometry);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setAutoDefault(false);
    return button;
}

TComboBox* ComboBox(QWidget* parent, QRect geometry, bool editable = true, bool sorted = false) {
    auto* box = new TComboBox(parent, editable, sorted);
    box->setGeometry(geometry);
    return box;
}

void SetEditColor(QLineEdit* edit, const QColor& color) {
    QPalette colors = edit->palette();
    colors.setColor(QPalette::Base, color);
    edit->setPalette(colors);
}

}  // namespace

TMainForm::TMainForm(TApplication& application, const std::vector<std::string>& arguments,
                     std::filesystem::path settingsFile, TDesktop* desktop)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      application_(application),
      settingsFile_(std::move(settingsFile)),
      ownDesktop_(desktop ? nullptr : std::make_unique<TQtDesktop>()),
      desktop_(desktop ? *desktop : *ownDesktop_) {
    setWindowTitle(Jp("ソルヴァネ - SORVANE V5.0"));
    setWindowIcon(ProgramIcon());
    setFont(UiFont({"MS PGothic", "IPAPGothic", "IPAGothic"}));
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateTopPanel();
    CreateClientPanel();
    CreateBottomPanel();
    layout->addWidget(TopPanel);
    layout->addWidget(ClientPanel);
    layout->addWidget(BottomPanel);
    SetTabOrder();
    InstallKeyPreview();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // The process ends when this window closes (closeEvent), not when the
    // last visible window does: a box closed while this window sits hidden in
    // the notification area must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AutoMode = HasAutoSwitch(arguments);
    FormCreate();
}

TMainForm::~TMainForm() {
    try {
        FormDestroy();
    } catch (const std::exception& error) {
        application_.ShowException(error);
    }
}

void TMainForm::CreateTopPanel() {
    TopPanel = Panel(this, QFrame::Raised);
    TopPanel->setFixedHeight(kTopPanelHeight);
    Label6 = MakeLabel(TopPanel, "履歴：", {10, 9, 40, 16});
    HistoryComboBox = ComboBox(TopPanel, {50, 6, 320, 21}, false, true);
    NewSaveBtn = Button(TopPanel, "新規", {380, 5, 52, 23});
    OverwriteBtn = Button(TopPanel, "上書", {434, 5, 52, 23});
    DeleteBtn = Button(TopPanel, "削除", {488, 5, 52, 23});
    HistoryComboBox->OnChange = [this] { HistoryComboBoxChange(); };
    connect(NewSaveBtn, &QPushButton::clicked, this, [this] { NewSaveBtnClick(); });
    connect(OverwriteBtn, &QPushButton::clicked, this, [this] { OverwriteBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    HideBtn = new TSpeedButton(TopPanel);
    HideBtn->setText(Jp("↑"));
    HideBtn->setGeometry(584, 5, 24, 23);
    HideBtn->setCursor(Qt::PointingHandCursor);
    HideBtn->OnClick = [this](TSpeedButton*) { HideBtnClick(); };
}

void TMainForm::CreateClientPanel() {
    ClientPanel = Panel(this);
    ClientPanel->setFixedHeight(kClientHeight - kTopPanelHeight - kBottomPanelHeight);

    DestLabel = MakeLabel(ClientPanel, "バックアップ先格納親ディレクトリ(&D)：", {10, 6, 300, 16});
    DestComboBox = ComboBox(ClientPanel, {10, 23, 518, 21});
    BrowseButton1 = Button(ClientPanel, "参照(&1)", {534, 22, 73, 23});
    SourceLabel = MakeLabel(ClientPanel, "バックアップ元ディレクトリ(&S)：", {10, 50, 300, 16});
    SourceComboBox = ComboBox(ClientPanel, {10, 67, 518, 21});
    BrowseButton2 = Button(ClientPanel, "参照(&2)", {534, 66, 73, 23});
    for (QLabel* label : {DestLabel, SourceLabel}) label->setCursor(Qt::PointingHandCursor);
    connect(BrowseButton1, &QPushButton::clicked, this, [this] { BrowseButton1Click(); });
    connect(BrowseButton2, &QPushButton::clicked, this, [this] { BrowseButton2Click(); });
    DestLabel->setBuddy(DestComboBox);
    SourceLabel->setBuddy(SourceComboBox);

    IncludeGroupBox = new QGroupBox(Jp("バックアップに含めるファイル(&I)："), ClientPanel);
    IncludeGroupBox->setGeometry(6, 94, 603, 100);
    IMaskComboBox = ComboBox(IncludeGroupBox, {8, 20, 516, 21});
    IMaskEditBtn = Button(IncludeGroupBox, "編集(&3)", {528, 19, 67, 23});
    ExcludeGroupBox = new QGroupBox(Jp("上記に含まれるファイルから別途除外するファイル(&E)："), IncludeGroupBox);
    ExcludeGroupBox->setGeometry(8, 46, 587, 48);
    EMaskComboBox = ComboBox(ExcludeGroupBox, {8, 20, 500, 21});
    EMaskComboBox->setFont(UiFont({"MS Gothic", "IPAGothic"}));
    EMaskEditBtn = Button(ExcludeGroupBox, "編集(&4)", {512, 19, 67, 23});
    connect(IMaskEditBtn, &QPushButton::clicked, this, [this] { IMaskEditBtnClick(); });
    connect(EMaskEditBtn, &QPushButton::clicked, this, [this] { EMaskEditBtnClick(); });

    Label4 = MakeLabel(ClientPanel, "新しくバックアップした時の古いバックアップファイルの削除：", {10, 199, 400, 16});
    TimeEd = new QLineEdit(QStringLiteral("0"), ClientPanel);
    TimeEd->setGeometry(22, 216, 40, 21);
    TimeUD = new TUpDown(ClientPanel, TimeEd, -1, 365, 0);
    TimeUD->setGeometry(62, 216, 16, 21);
    TimeLabel =
        MakeLabel(ClientPanel, "日以上経過したものは、自動的に削除する。（-1＝削除しない）", {84, 219, 340, 16});

    CompressTypeLb = MakeLabel(ClientPanel, "圧縮：", {448, 219, 40, 16});
    CompressType0SB = new TSpeedButton(ClientPanel, 1, 0);
    CompressType0SB->setText(Jp("しない"));
    CompressType0SB->setGeometry(488, 214, 58, 25);
    CompressType3SB = new TSpeedButton(ClientPanel, 1, 3);
    CompressType3SB->setText(Jp("する"));
    CompressType3SB->setGeometry(548, 214, 58, 25);
    for (TSpeedButton* button : {CompressType0SB, CompressType3SB}) {
        button->setCursor(Qt::PointingHandCursor);
        button->OnClick = [this](TSpeedButton* sender) { CompressTypesSBClick(sender); };
    }
    CompressType0SB->SetDown(true);

    for (TComboBox* box : {DestComboBox, SourceComboBox, IMaskComboBox, EMaskComboBox}) {
        box->OnChange = [this] { EditableComboBoxChange(); };
    }
    connect(TimeEd, &QLineEdit::textChanged, this, [this] { EditableComboBoxChange(); });
}

void TMainForm::CreateBottomPanel() {
    BottomPanel = Panel(this, QFrame::Raised);
    BottomPanel->setFixedHeight(kBottomPanelHeight);

    WorkImage = new QLabel(BottomPanel);
    WorkImage->setPixmap(WorkPicture());
    WorkImage->hide();
    StopImage = new QLabel(BottomPanel);
    StopImage->setPixmap(StopPicture());
    StopImage->hide();
    SorvaneImage = new QLabel(BottomPanel);
    SorvaneImage->setPixmap(ProgramPicture(32));
    SorvaneImage->setGeometry(12, 36, 32, 32);
    SorvaneImage->setCursor(Qt::PointingHandCursor);

    ProgLabel = new TShadowLabel(BottomPanel);
    ProgLabel->setGeometry(8, 6, 380, 24);
    ProgLabel->SetCaption(SjisLiteral("２０００年対応システム搭載"));

    GaugeParentPanel = Panel(BottomPanel);
    GaugeParentPanel->setGeometry(392, 5, 216, 26);
    GaugePanel = Panel(GaugeParentPanel, QFrame::Sunken);
    GaugePanel->setLineWidth(1);
    GaugePanel->setGeometry(0, 1, 146, 24);
    Gauge = new TCGauge(GaugePanel);
    Gauge->setGeometry(2, 2, 142, 20);
    GaugeCancelBtn = new TSpeedButton(GaugeParentPanel);
    GaugeCancelBtn->setText(Jp("キャンセル"));
    GaugeCancelBtn->setGeometry(148, 0, 68, 26);
    GaugeCancelBtn->OnClick = [this](TSpeedButton*) { GaugeCancelBtnClick(); };
    GaugeParentPanel->hide();

    AutoBackupCheckBox = new QCheckBox(Jp("自動バックアップ"), BottomPanel);
    AutoBackupCheckBox->setGeometry(60, 44, 112, 20);
    AutoBackupCheckBox->setFocusPolicy(Qt::ClickFocus);
    TimerEd = new QLineEdit(QStringLiteral("30"), BottomPanel);
    TimerEd->setGeometry(172, 43, 40, 21);
    TimerUD = new TUpDown(BottomPanel, TimerEd, 1, 1440, 30);
    TimerUD->setGeometry(212, 43, 16, 21);
    TimerLb = MakeLabel(BottomPanel, "分毎", {232, 46, 30, 16});

    BackupBtn = Button(BottomPanel, "ﾊﾞｯｸｱｯﾌﾟ(&B)", {270, 40, 88, 27});
    BackupBtn->setDefault(true);
    AllBackupBtn = Button(BottomPanel, "全ﾊﾞｯｸｱｯﾌﾟ(&A)", {361, 40, 88, 27});
    RestoreBtn = Button(BottomPanel, "リストア(&R)", {452, 40, 76, 27});
    CloseBtn = Button(BottomPanel, "終了(&X)", {531, 40, 76, 27});
    connect(BackupBtn, &QPushButton::clicked, this, [this] { BackupBtnClick(); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    connect(AllBackupBtn, &QPushButton::clicked, this, [this] { AllBackupBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });

    CreateAutoBackup();
}

void TMainForm::SetTabOrder() {
    QWidget* order[] = {HistoryComboBox, DestComboBox, SourceComboBox, IMaskComboBox, EMaskComboBox, TimeEd, TimerEd};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Key preview: the window sees every key of its own widgets before they do.
// Popups (the lists of the drop-down boxes) are windows of their own and keep
// their keys.
void TMainForm::InstallKeyPreview() {
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == DestLabel) DestLabelClick();
        if (watched == SourceLabel) SourceLabelClick();
    }
    // Any button pressed on the picture opens the statistics, while it is enabled.
    if (event->type() == QEvent::MouseButtonPress && watched == SorvaneImage && SorvaneImage->isEnabled()) {
        SorvaneImageMouseDown();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        FormKeyPress(kEscape);
        return true;
    }
    // The default button: Enter anywhere but on another push button.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<QPushButton*>(widget)) {
        if (BackupBtn->isEnabled()) BackupBtn->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::FormCreate() {
    InitialClientWidth = width();
    InitialClientHeight = height();
    feedback_ = std::make_unique<TMainFormFeedback>(*this, session_, Settings.Statistics);
    RestoreDlg = new TRestoreDlg(application_.Services(), this);
    NameDlg = new TNameDlg(application_.Services(), this, [this] { return HistorySetNames(*HistoryRoot); });
    BackupFile = std::make_unique<TBackupFile>(*feedback_);
    if (settingsFile_.empty()) settingsFile_ = SettingsFilePath(ProgramDirectory().value_or("."));
    LoadSettings();
}

void TMainForm::SetControlsEnabled(bool enabled) {
    QWidget* controls[] = {HistoryComboBox, DestComboBox,    SourceComboBox, IMaskComboBox, EMaskComboBox,
                           BrowseButton1,   BrowseButton2,   IMaskEditBtn,   EMaskEditBtn,  NewSaveBtn,
                           OverwriteBtn,    DeleteBtn,       TimeEd,         TimeUD,        TimeLabel,
                           CompressType0SB, CompressType3SB, TimerEd,        TimerUD,       TimerLb,
                           BackupBtn,       AllBackupBtn,    RestoreBtn,     CloseBtn,      AutoBackupCheckBox};
    for (QWidget* control : controls) control->setEnabled(enabled);
    const QColor background = enabled ? ClWindow() : ClBtnFace();
    for (TComboBox* box : {HistoryComboBox, DestComboBox, SourceComboBox, IMaskComboBox, EMaskComboBox}) {
        box->SetBackgroundColor(background);
    }
    for (QLineEdit* edit : {TimeEd, TimerEd}) SetEditColor(edit, background);
    PressCompressButton();
    SorvaneImage->setEnabled(enabled);
    if (enabled && isVisible()) HistoryComboBox->setFocus();
}

void TMainForm::PressCompressButton() {
    if (CompressTypeLbTag == CompressType0SB->Tag()) CompressType0SB->SetDown(true);
    if (CompressTypeLbTag == CompressType3SB->Tag()) CompressType3SB->SetDown(true);
}

void TMainForm::FormKeyPress(int key) {
    if (key == kEscape) close();
}

void TMainForm::CloseBtnClick() { close(); }

void TMainForm::HideBtnClick() {
    if (!ClientPanel->isHidden()) {
        setFixedHeight(height() - ClientPanel->height());
        ClientPanel->hide();
        HideBtn->setText(Jp("↓"));
        HideBtn->SetTag(1);
    } else {
        setFixedHeight(InitialClientHeight);
        ClientPanel->show();
        HideBtn->setText(Jp("↑"));
        HideBtn->SetTag(0);
    }
}

void TMainForm::CompressTypesSBClick(TSpeedButton* sender) {
    CompressTypeLbTag = sender->Tag();
    EditableComboBoxChange();
}

void TMainForm::EditableComboBoxChange() { HistoryComboBox->SetFontColor(ClGrayText()); }

std::string TMainForm::Caption() const { return FromQString(windowTitle()).value_or(""); }

// A close asked for while a run pumps messages would free the archive object
// under the run: cancel the run and close once it has unwound. Closing the
// window ends the process, whatever other windows are open or hidden.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (!session_.RequestClose()) {
        if (RestoreDlg->isVisible()) RestoreDlg->reject();
        event->ignore();
        return;
    }
    autoBackup_->Close();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
