// Start-up of the main window: the controls of the window design on three
// stacked panels at fixed positions, tab order, key preview, and the small
// handlers that are not part of a run or a setting.
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "archive/BackupFile.h"
#include "dialogs/DialogControls.h"
#include "dialogs/HistoryNameDlg.h"
#include "dialogs/RestoreDlg.h"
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
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 615;
// The three panels share this height without gaps: 33 at the top, 75 at the bottom and the
// remaining 242 for the client panel.
constexpr int kClientHeight = 350;
constexpr int kTopPanelHeight = 33;
constexpr int kBottomPanelHeight = 75;
// The character code FormKeyPress expects, which is not the value of Qt::Key_Escape; eventFilter
// translates between the two.
constexpr int kEscape = 27;

// The families are tried in order, so the later names are fallbacks. The size is in pixels, like
// the fixed geometries of the controls, so the text does not outgrow them on a screen with another
// DPI.
QFont UiFont(const QStringList& families) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFrame* Panel(QWidget* parent, QFrame::Shadow shadow = QFrame::Plain) {
    auto* panel = new QFrame(parent);
    // A plain shadow means no frame at all, so such a panel only groups its children; raised and
    // sunken ones get a visible edge.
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
    // Works on a copy of the palette and replaces only the field's background; the other colours
    // stay as they were.
    QPalette colors = edit->palette();
    colors.setColor(QPalette::Base, color);
    edit->setPalette(colors);
}

}  // namespace

// The desktop is either the caller's or one the window makes and owns. ownDesktop_ is declared
// before desktop_ and so initialised first, which the reference needs when it binds to the owned
// object. After that the controls are built, then the key preview is installed, and FormCreate
// comes last because the feedback it makes takes the controls.
TMainForm::TMainForm(TApplication& application, const std::vector<std::string>& arguments,
                     std::filesystem::path settingsFile, TDesktop* desktop)
    : TFormShow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      application_(application),
      settingsFile_(std::move(settingsFile)),
      ownDesktop_(desktop ? nullptr : std::make_unique<TQtDesktop>()),
      desktop_(desktop ? *desktop : *ownDesktop_) {
    setWindowTitle(Jp("ソルヴァネ - SORVANE V" SORVANE_VERSION));
    setWindowIcon(ProgramIcon());
    setFont(UiFont({"MS PGothic", "IPAPGothic", "IPAGothic"}));
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    // No margins and no spacing: the panel heights add up to exactly the window's 350 pixels, so
    // any extra space would not fit.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateTopPanel();
    CreateClientPanel();
    CreateBottomPanel();
    layout->addWidget(controls_.TopPanel);
    layout->addWidget(controls_.ClientPanel);
    layout->addWidget(controls_.BottomPanel);
    SetTabOrder();
    // Has to follow the creation of the panels, since it only reaches widgets that exist by now.
    // The dialogs made later in FormCreate are not covered and handle their own keys.
    InstallKeyPreview();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Both centres are relative to a size already fixed above. On an available area of 1920 by
        // 1080 at the origin they are (959, 539) and (307, 174), so the window's corner goes to
        // (652, 365).
        move(screen->availableGeometry().center() - rect().center());
    }

    // The process ends when this window closes (closeEvent), not when the
    // last visible window does: a box closed while this window sits hidden in
    // the notification area must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    autoMode_ = HasAutoSwitch(arguments);
    FormCreate();
}

TMainForm::~TMainForm() {
    // An exception leaving a destructor would terminate the program, so a failed save is caught
    // here and shown instead.
    try {
        FormDestroy();
    } catch (const std::exception& error) {
        application_.ShowException(error);
    }
}

void TMainForm::CreateTopPanel() {
    controls_.TopPanel = Panel(this, QFrame::Raised);
    controls_.TopPanel->setFixedHeight(kTopPanelHeight);
    controls_.Label6 = MakeLabel(controls_.TopPanel, "履歴：", {10, 9, 40, 16});
    // The two flags make this list not editable and sorted: a history set is picked here, while
    // its name is typed in a dialog of its own.
    controls_.HistoryComboBox = ComboBox(controls_.TopPanel, {50, 6, 320, 21}, false, true);
    controls_.NewSaveBtn = Button(controls_.TopPanel, "新規", {380, 5, 52, 23});
    controls_.OverwriteBtn = Button(controls_.TopPanel, "上書", {434, 5, 52, 23});
    controls_.DeleteBtn = Button(controls_.TopPanel, "削除", {488, 5, 52, 23});
    controls_.HistoryComboBox->OnChange = [this] { HistoryComboBoxChange(); };
    connect(controls_.NewSaveBtn, &QPushButton::clicked, this, [this] { NewSaveBtnClick(); });
    connect(controls_.OverwriteBtn, &QPushButton::clicked, this, [this] { OverwriteBtnClick(); });
    connect(controls_.DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    controls_.HideBtn = new TSpeedButton(controls_.TopPanel);
    controls_.HideBtn->setText(Jp("↑"));
    controls_.HideBtn->setGeometry(584, 5, 24, 23);
    controls_.HideBtn->setCursor(Qt::PointingHandCursor);
    controls_.HideBtn->OnClick = [this](TSpeedButton*) { HideBtnClick(); };
}

void TMainForm::CreateClientPanel() {
    controls_.ClientPanel = Panel(this);
    // What the other two panels leave: 350 - 33 - 75 = 242. HideBtnClick takes this same height
    // off the window when it collapses the panel.
    controls_.ClientPanel->setFixedHeight(kClientHeight - kTopPanelHeight - kBottomPanelHeight);

    controls_.DestLabel = MakeLabel(controls_.ClientPanel, "バックアップ先格納親ディレクトリ(&D)：", {10, 6, 300, 16});
    controls_.DestComboBox = ComboBox(controls_.ClientPanel, {10, 23, 518, 21});
    controls_.BrowseButton1 = Button(controls_.ClientPanel, "参照(&1)", {534, 22, 73, 23});
    controls_.SourceLabel = MakeLabel(controls_.ClientPanel, "バックアップ元ディレクトリ(&S)：", {10, 50, 300, 16});
    controls_.SourceComboBox = ComboBox(controls_.ClientPanel, {10, 67, 518, 21});
    controls_.BrowseButton2 = Button(controls_.ClientPanel, "参照(&2)", {534, 66, 73, 23});
    // The hand shows that these labels can be clicked. QLabel has no clicked signal, so
    // eventFilter watches for the release of the left button and calls the handlers.
    for (QLabel* label : {controls_.DestLabel, controls_.SourceLabel}) label->setCursor(Qt::PointingHandCursor);
    connect(controls_.BrowseButton1, &QPushButton::clicked, this, [this] { BrowseButton1Click(); });
    connect(controls_.BrowseButton2, &QPushButton::clicked, this, [this] { BrowseButton2Click(); });
    // The buddy gives the label's mnemonic a target: Alt+D moves the focus to this box, and Alt+S
    // to the source box below.
    controls_.DestLabel->setBuddy(controls_.DestComboBox);
    controls_.SourceLabel->setBuddy(controls_.SourceComboBox);
    controls_.SourceLabelMenu = new QMenu(this);
    connect(controls_.SourceLabelMenu->addAction(Jp("プレビュー(&P)...")), &QAction::triggered, this,
            [this] { ShowBackupPreview(); });
    // Makes Qt send customContextMenuRequested on a right click instead of looking for a menu
    // itself; without this policy the connection below would never fire.
    controls_.SourceLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(controls_.SourceLabel, &QLabel::customContextMenuRequested, this, [this](const QPoint& where) {
        // The position arrives in the label's own coordinates, while popup wants screen
        // coordinates.
        controls_.SourceLabelMenu->popup(controls_.SourceLabel->mapToGlobal(where));
    });

    controls_.IncludeGroupBox = new QGroupBox(Jp("バックアップに含めるファイル(&I)："), controls_.ClientPanel);
    controls_.IncludeGroupBox->setGeometry(6, 94, 603, 100);
    controls_.IMaskComboBox = ComboBox(controls_.IncludeGroupBox, {8, 20, 516, 21});
    controls_.IMaskEditBtn = Button(controls_.IncludeGroupBox, "編集(&3)", {528, 19, 67, 23});
    // A child of the include box, not of the panel, so its geometry counts from that box's corner
    // and it moves, hides and is disabled along with it.
    controls_.ExcludeGroupBox =
        new QGroupBox(Jp("上記に含まれるファイルから別途除外するファイル(&E)："), controls_.IncludeGroupBox);
    controls_.ExcludeGroupBox->setGeometry(8, 46, 587, 48);
    controls_.EMaskComboBox = ComboBox(controls_.ExcludeGroupBox, {8, 20, 500, 21});
    controls_.EMaskComboBox->setFont(UiFont({"MS Gothic", "IPAGothic"}));
    controls_.EMaskEditBtn = Button(controls_.ExcludeGroupBox, "編集(&4)", {512, 19, 67, 23});
    connect(controls_.IMaskEditBtn, &QPushButton::clicked, this, [this] { IMaskEditBtnClick(); });
    connect(controls_.EMaskEditBtn, &QPushButton::clicked, this, [this] { EMaskEditBtnClick(); });

    controls_.Label4 = MakeLabel(controls_.ClientPanel, "新しくバックアップした時の古いバックアップファイルの削除：",
                                 {10, 199, 400, 16});
    controls_.TimeEd = new QLineEdit(QStringLiteral("0"), controls_.ClientPanel);
    controls_.TimeEd->setGeometry(22, 216, 40, 21);
    // The -1 here is the value the label beside the field explains as deleting nothing.
    controls_.TimeUD = new TUpDown(controls_.ClientPanel, controls_.TimeEd, -1, 365, 0);
    controls_.TimeUD->setGeometry(62, 216, 16, 21);
    controls_.TimeLabel = MakeLabel(controls_.ClientPanel, "日以上経過したものは、自動的に削除する。（-1＝削除しない）",
                                    {84, 219, 340, 16});

    controls_.CompressTypeLb = MakeLabel(controls_.ClientPanel, "圧縮：", {448, 219, 40, 16});
    controls_.CompressType0SB = new TSpeedButton(controls_.ClientPanel, 1, 0);
    controls_.CompressType0SB->setText(Jp("しない"));
    controls_.CompressType0SB->setGeometry(488, 214, 58, 25);
    controls_.CompressType3SB = new TSpeedButton(controls_.ClientPanel, 1, 3);
    controls_.CompressType3SB->setText(Jp("する"));
    controls_.CompressType3SB->setGeometry(548, 214, 58, 25);
    for (TSpeedButton* button : {controls_.CompressType0SB, controls_.CompressType3SB}) {
        button->setCursor(Qt::PointingHandCursor);
        // One handler serves both buttons; it tells them apart by the Tag of the sender it is
        // given.
        button->OnClick = [this](TSpeedButton* sender) { CompressTypesSBClick(sender); };
    }
    controls_.CompressType0SB->SetDown(true);

    // These handlers grey the history box, which CreateTopPanel has made already, so the top panel
    // has to be built before this one. They are connected after the controls have their starting
    // values, so filling those in counts as no change by the user.
    for (TComboBox* box :
         {controls_.DestComboBox, controls_.SourceComboBox, controls_.IMaskComboBox, controls_.EMaskComboBox}) {
        box->OnChange = [this] { EditableComboBoxChange(); };
    }
    connect(controls_.TimeEd, &QLineEdit::textChanged, this, [this] { EditableComboBoxChange(); });
}

void TMainForm::CreateBottomPanel() {
    controls_.BottomPanel = Panel(this, QFrame::Raised);
    controls_.BottomPanel->setFixedHeight(kBottomPanelHeight);

    controls_.WorkImage = new QLabel(controls_.BottomPanel);
    controls_.WorkImage->setPixmap(WorkPicture());
    controls_.WorkImage->hide();
    controls_.StopImage = new QLabel(controls_.BottomPanel);
    controls_.StopImage->setPixmap(StopPicture());
    controls_.StopImage->hide();
    controls_.SorvaneImage = new QLabel(controls_.BottomPanel);
    controls_.SorvaneImage->setPixmap(ProgramPicture(32));
    controls_.SorvaneImage->setGeometry(12, 36, 32, 32);
    // The hand marks the picture as clickable; eventFilter catches the press, as a QLabel reports
    // none.
    controls_.SorvaneImage->setCursor(Qt::PointingHandCursor);

    controls_.ProgLabel = new TShadowLabel(controls_.BottomPanel);
    controls_.ProgLabel->setGeometry(8, 6, 380, 24);
    controls_.ProgLabel->SetCaption(SjisLiteral("２０００年対応システム搭載"));

    // Holds the gauge and its cancel button together, so that hiding or showing this one panel
    // does it for both.
    controls_.GaugeParentPanel = Panel(controls_.BottomPanel);
    controls_.GaugeParentPanel->setGeometry(392, 5, 216, 26);
    controls_.GaugePanel = Panel(controls_.GaugeParentPanel, QFrame::Sunken);
    controls_.GaugePanel->setLineWidth(1);
    controls_.GaugePanel->setGeometry(0, 1, 146, 24);
    controls_.Gauge = new TCGauge(controls_.GaugePanel);
    // Two pixels in from each side of the 146 by 24 sunken panel, which leaves its edge visible
    // around the gauge.
    controls_.Gauge->setGeometry(2, 2, 142, 20);
    controls_.GaugeCancelBtn = new TSpeedButton(controls_.GaugeParentPanel);
    controls_.GaugeCancelBtn->setText(Jp("キャンセル"));
    controls_.GaugeCancelBtn->setGeometry(148, 0, 68, 26);
    controls_.GaugeCancelBtn->OnClick = [this](TSpeedButton*) { GaugeCancelBtnClick(); };
    controls_.GaugeParentPanel->hide();

    controls_.AutoBackupCheckBox = new QCheckBox(Jp("自動バックアップ"), controls_.BottomPanel);
    controls_.AutoBackupCheckBox->setGeometry(60, 44, 112, 20);
    controls_.AutoBackupCheckBox->setFocusPolicy(Qt::ClickFocus);
    controls_.TimerEd = new QLineEdit(QStringLiteral("30"), controls_.BottomPanel);
    controls_.TimerEd->setGeometry(172, 43, 40, 21);
    // The interval is in minutes, as the label next to it says, so the upper figure of 1440 is one
    // day. The last figure matches the text the field starts with.
    controls_.TimerUD = new TUpDown(controls_.BottomPanel, controls_.TimerEd, 1, 1440, 30);
    controls_.TimerUD->setGeometry(212, 43, 16, 21);
    controls_.TimerLb = MakeLabel(controls_.BottomPanel, "分毎", {232, 46, 30, 16});

    controls_.BackupBtn = Button(controls_.BottomPanel, "ﾊﾞｯｸｱｯﾌﾟ(&B)", {270, 40, 88, 27});
    // Qt lets Enter press a default button only in a dialog, and this window is a plain widget. So
    // this gives the button the look, and eventFilter does the pressing.
    controls_.BackupBtn->setDefault(true);
    controls_.AllBackupBtn = Button(controls_.BottomPanel, "全ﾊﾞｯｸｱｯﾌﾟ(&A)", {361, 40, 88, 27});
    controls_.RestoreBtn = Button(controls_.BottomPanel, "リストア(&R)", {452, 40, 76, 27});
    controls_.CloseBtn = Button(controls_.BottomPanel, "終了(&X)", {531, 40, 76, 27});
    connect(controls_.BackupBtn, &QPushButton::clicked, this, [this] { BackupBtnClick(); });
    connect(controls_.RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    connect(controls_.AllBackupBtn, &QPushButton::clicked, this, [this] { AllBackupBtnClick(); });
    connect(controls_.CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });

    // By now the controls of all three panels exist, among them the check box and the interval
    // field that drive the automatic backup.
    CreateAutoBackup();
}

void TMainForm::SetTabOrder() {
    const TMainFormControls& c = controls_;
    QWidget* order[] = {c.HistoryComboBox, c.DestComboBox, c.SourceComboBox, c.IMaskComboBox,
                        c.EMaskComboBox,   c.TimeEd,       c.TimerEd};
    // Links neighbours pairwise: seven widgets make six links, and the bound `i + 1` keeps the
    // last pair inside the array. The buttons and the check box are left out because they take
    // focus by click only.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Key preview: the window sees every key of its own widgets before they do.
// Popups (the lists of the drop-down boxes) are windows of their own and keep
// their keys.
void TMainForm::InstallKeyPreview() {
    // The window filters itself too, for keys that arrive while no child has the focus.
    // findChildren searches all levels, so fields inside the nested group boxes are included, but
    // a widget created after this call would need its own installEventFilter.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Returning true ends the event here and its widget never sees it; the other paths hand it on to
// the base class. The event type is checked before each static_cast, because the cast itself
// verifies nothing.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // No return after these calls: the label still gets its release event.
        if (watched == controls_.DestLabel) DestLabelClick();
        if (watched == controls_.SourceLabel) SourceLabelClick();
    }
    // Any button pressed on the picture opens the statistics, while it is enabled.
    if (event->type() == QEvent::MouseButtonPress && watched == controls_.SorvaneImage &&
        controls_.SorvaneImage->isEnabled()) {
        SorvaneImageMouseDown();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter also sits on children that are windows of their own, such as the label's context
    // menu. Their keys pass through, so Escape closes the menu and not the main window.
    if (!widget || widget->window() != this) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        FormKeyPress(kEscape);
        return true;
    }
    // The default button: Enter anywhere but on another push button.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<QPushButton*>(widget)) {
        // Enter is used up even while the button is disabled, so during a run it neither starts a
        // second backup nor reaches the field.
        if (controls_.BackupBtn->isEnabled()) controls_.BackupBtn->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The order matters. The archive object takes the feedback by reference, so the feedback comes
// first, and the settings path must be known before LoadSettings. The two dialogs are children of
// the window, which deletes them.
void TMainForm::FormCreate() {
    feedback_ = std::make_unique<TMainFormFeedback>(*this, controls_, session_, settings_.Statistics);
    restoreDlg_ = new TRestoreDlg(application_.Services(), settings_.DialogSizes, this);
    // historyRoot_ is still null at this point. The lambda captures only the window and reads the
    // pointer when the names are asked for, so the name dialog must not ask before the settings
    // are loaded.
    nameDlg_ = new TNameDlg(application_.Services(), this, [this] { return HistorySetNames(*historyRoot_); });
    backupFile_ = std::make_unique<TBackupFile>(*feedback_);
    // A path given by the caller wins; the usual place is looked up only when there is none.
    if (settingsFile_.empty()) settingsFile_ = ChosenSettingsFile();
    LoadSettings();
}

// Switches every input off for a run and on again afterwards. HideBtn and GaugeCancelBtn are left
// out on purpose of use: the area can still be collapsed and the run cancelled. A new control that
// must not change during a run belongs in this array.
void TMainForm::SetControlsEnabled(bool enabled) {
    const TMainFormControls& c = controls_;
    QWidget* controls[] = {
        c.HistoryComboBox, c.DestComboBox,    c.SourceComboBox, c.IMaskComboBox, c.EMaskComboBox,
        c.BrowseButton1,   c.BrowseButton2,   c.IMaskEditBtn,   c.EMaskEditBtn,  c.NewSaveBtn,
        c.OverwriteBtn,    c.DeleteBtn,       c.TimeEd,         c.TimeUD,        c.TimeLabel,
        c.CompressType0SB, c.CompressType3SB, c.TimerEd,        c.TimerUD,       c.TimerLb,
        c.BackupBtn,       c.AllBackupBtn,    c.RestoreBtn,     c.CloseBtn,      c.AutoBackupCheckBox};
    for (QWidget* control : controls) control->setEnabled(enabled);
    // Disabled fields take the colour of the surrounding face, so they look as locked as they are.
    const QColor background = enabled ? ClWindow() : ClBtnFace();
    for (TComboBox* box : {c.HistoryComboBox, c.DestComboBox, c.SourceComboBox, c.IMaskComboBox, c.EMaskComboBox}) {
        box->SetBackgroundColor(background);
    }
    for (QLineEdit* edit : {c.TimeEd, c.TimerEd}) SetEditColor(edit, background);
    // Puts the pressed state back in line with the stored compression type after the buttons were
    // switched.
    PressCompressButton();
    // eventFilter asks for this flag itself, which keeps the statistics closed while the controls
    // are off.
    c.SorvaneImage->setEnabled(enabled);
    // Disabling a widget takes its focus away, so the keyboard gets a fixed place again. A window
    // hidden in the notification area is left alone.
    if (enabled && isVisible()) c.HistoryComboBox->setFocus();
}

// The chosen type lives in CompressTypeLbTag and the buttons only mirror it. A value that matches
// neither Tag presses nothing and leaves the buttons as they are.
void TMainForm::PressCompressButton() {
    if (controls_.CompressTypeLbTag == controls_.CompressType0SB->Tag()) controls_.CompressType0SB->SetDown(true);
    if (controls_.CompressTypeLbTag == controls_.CompressType3SB->Tag()) controls_.CompressType3SB->SetDown(true);
}

void TMainForm::FormKeyPress(int key) {
    // Closing goes through closeEvent, so Escape during a run asks for its cancellation first.
    // Other keys do nothing here.
    if (key == kEscape) close();
}

void TMainForm::CloseBtnClick() { close(); }

void TMainForm::HideBtnClick() {
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // whenever the whole window is out of sight.
    if (!controls_.ClientPanel->isHidden()) {
        // The window has a fixed size, so it must be given the new height explicitly: 350 - 242 =
        // 108, just the top and bottom panels. The panel's height is read before it is hidden.
        setFixedHeight(height() - controls_.ClientPanel->height());
        controls_.ClientPanel->hide();
        controls_.HideBtn->setText(Jp("↓"));
        // Tag 1 stands for the collapsed state and 0 for the open one, always changed together
        // with the arrow.
        controls_.HideBtn->SetTag(1);
    } else {
        setFixedHeight(kClientHeight);
        controls_.ClientPanel->show();
        controls_.HideBtn->setText(Jp("↑"));
        controls_.HideBtn->SetTag(0);
    }
}

void TMainForm::CompressTypesSBClick(TSpeedButton* sender) {
    // Stored before anything else, since PressCompressButton later restores the pressed button
    // from this value.
    controls_.CompressTypeLbTag = sender->Tag();
    EditableComboBoxChange();
}

// Grey means that the boxes may no longer match the history set named there. Only the colour
// changes; the selection stays, and SelectHistoryEntry brings the normal font back.
void TMainForm::EditableComboBoxChange() { controls_.HistoryComboBox->SetFontColor(ClGrayText()); }

// The conversion to Shift-JIS can fail and yield nothing; the caption is then empty rather than an
// error, since it only heads a message box.
std::string TMainForm::Caption() const { return FromQString(windowTitle()).value_or(""); }

// A close asked for while a run pumps messages would free the archive object
// under the run: cancel the run and close once it has unwound. Closing the
// window ends the process, whatever other windows are open or hidden.
void TMainForm::closeEvent(QCloseEvent* event) {
    // A refused close is not lost: the session keeps the request, and the window must be closed
    // again once the run has ended. Until then the event is ignored, and an open restore dialog is
    // rejected so that it does not stay in front.
    if (!session_.RequestClose()) {
        if (restoreDlg_->isVisible()) restoreDlg_->reject();
        event->ignore();
        return;
    }
    // Stops the timer and removes the icon before the program quits, so no tick can start a run in
    // a closing window.
    autoBackup_->Close();
    QWidget::closeEvent(event);
    // Needed because the constructor turned off quitting with the last window; without this call
    // the event loop would go on with no window left.
    QCoreApplication::quit();
}
