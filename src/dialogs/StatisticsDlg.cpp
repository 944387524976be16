/*
 * Lays out four bands of widgets and keeps them in step with the settings model. The constructor
 * fills the value widgets with a placeholder; FormShow then calls RefreshInfo, which copies the
 * model into them. Handlers write to the model first and redraw from it afterwards, except that
 * accepted typing stays in the mask box as it is. Settings and services are held by reference, so
 * both must outlive the dialog.
 */
#include "dialogs/StatisticsDlg.h"

#include "dialogs/DialogControls.h"
#include "dialogs/LastBackupReportDlg.h"
#include "dialogs/MaskListEditor.h"
#include "run/Settings.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/Colors.h"
#include "ui/Pictures.h"
#include "ui/SpeedButton.h"
#include "ui/TypedText.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/NumberFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// The bands place their widgets by absolute coordinates within this area: a bevel starts at 8 and
// is 497 wide, which leaves the same 8 pixels on its right (8 + 497 + 8 = 513).
constexpr int kClientWidth = 513;
constexpr int kClientHeight = 419;

// Caption labels end at the caption column; their values start right of it.
constexpr int kCaptionLeft = 16;
// Captions are right-aligned and end at 16 + 184 = 200, four pixels before the values at
// kValueLeft.
constexpr int kCaptionWidth = 184;
constexpr int kValueLeft = 204;
// Values end at 204 + 230 = 434, which keeps them clear of the band buttons at 440; widening them
// past 236 would run under those buttons.
constexpr int kValueWidth = 230;
// Rows of a band are placed 18 pixels apart, so two pixels stay free between them.
constexpr int kRowHeight = 16;

// Stands in a value until the first RefreshInfo, and in the two line counts while counting is off.
// It is plain ASCII because it is used both as a source literal and as Shift-JIS text.
constexpr char kNoValue[] = "----------";

void SetBold(QWidget& widget) {
    QFont font = widget.font();
    font.setBold(true);
    widget.setFont(font);
}

QLabel* MakeCaption(QWidget* parent, const char* caption, int top) {
    QLabel* label = MakeLabel(parent, caption, {kCaptionLeft, top, kCaptionWidth, kRowHeight});
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* MakeValue(QWidget* parent, QRect geometry) {
    QLabel* label = MakeLabel(parent, kNoValue, geometry);
    SetBold(*label);
    return label;
}

QLabel* MakeValue(QWidget* parent, int top) { return MakeValue(parent, {kValueLeft, top, kValueWidth, kRowHeight}); }

TSpeedButton* MakeBandButton(QWidget* parent, const char* caption, int top) {
    return MakeSpeedButton(parent, caption, {440, top, 57, 49});
}

// Changes the Base role alone, the colour a line edit paints behind its text; the other roles keep
// what the widget had.
void SetBase(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    widget.setPalette(palette);
}

void Show(QLabel& label, const std::string& sjis) { label.setText(ToQString(sjis)); }

// A count with its unit: "1,234 ﾌｧｲﾙ". Counts of 32 bits come widened with
// their sign, so a wrapped total shows as the negative number it is.
std::string CountText(int64_t count, const char* unit) { return FormatThousands(count) + SjisLiteral(unit); }

// "1.50KB (1,536 ﾊﾞｲﾄ)"
std::string ByteText(int64_t bytes) {
    return FormatByteSize(bytes) + " (" + FormatThousands(bytes) + SjisLiteral(" ﾊﾞｲﾄ)");
}

// The archive's size in percent of the bytes it holds, in floating point: the
// product by 100 may not fit in 64 bits. Without bytes the divisor is 1.
std::string CompressionRatio(int64_t archiveBytes, int64_t bytes) {
    // An archive of 1,536 bytes holding 6,144 gives 25; one of 22 bytes holding none gives 2200
    // instead of a division by zero.
    const double divisor = bytes == 0 ? 1.0 : static_cast<double>(bytes);
    return FormatFixed(static_cast<double>(archiveBytes) * 100.0 / divisor);
}

}  // namespace

TVersionDlg::TVersionDlg(TSettings& settings, TAppServices& services, QWidget* owner)
    : TFormShow(owner), settings_(settings), services_(services) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);
    setWindowTitle(Jp("バージョン情報"));
    // The widget pointers have no initial value, so each may be used only after its band has been
    // created. The tab order and focus set below need Button1 and LineCountMaskEd from the last
    // band.
    CreateHeaderBand();
    CreateLastBackupBand();
    CreateTotalsBand();
    CreateLineCountBand();
    // The keyboard's order starts at Button1, so it has the focus at showing.
    setTabOrder(Button1, LineCountMaskEd);
    Button1->setFocus();
}

void TVersionDlg::CreateHeaderBand() {
    Image1 = new QLabel(this);
    Image1->setPixmap(ProgramPicture(32));
    Image1->setGeometry(16, 14, 32, 32);
    Label1 = MakeLabel(this, "SORVANE Version " SORVANE_VERSION, {60, 12, 250, 16});
    SetBold(*Label1);
    Label2 = MakeLabel(this, "ソルヴァネ", {380, 12, 117, 16});
    QFont small = Label2->font();
    small.setBold(true);
    small.setPixelSize(11);
    Label2->setFont(small);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = MakeLabel(this, "The SORVANE Project", {60, 32, 437, 24});
    QFont maker = Label3->font();
    maker.setFamilies({"Verdana", "DejaVu Sans"});
    maker.setPixelSize(19);
    Label3->setFont(maker);
    Label3->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches this one for mouse releases.
    Label3->installEventFilter(this);
    Bevel1 = MakeBevel(this, {8, 64, 497, 2});
}

void TVersionDlg::CreateLastBackupBand() {
    Label6 = MakeLabel(this, "最後に実行したバックアップの詳細：：", {kCaptionLeft, 72, 300, kRowHeight});
    Label7 = MakeCaption(this, "実行した履歴の名前：", 92);
    LastBackupHistoryEd = new QLineEdit(Jp(kNoValue), this);
    LastBackupHistoryEd->setGeometry(kValueLeft, 91, 293, 18);
    LastBackupHistoryEd->setReadOnly(true);
    LastBackupHistoryEd->setFrame(false);
    // Keeps the box out of the tab order; with no frame and the button-face colour it reads as a
    // label.
    LastBackupHistoryEd->setFocusPolicy(Qt::NoFocus);
    SetBase(*LastBackupHistoryEd, ClBtnFace());
    SetBold(*LastBackupHistoryEd);
    // Its own line: the size and ratio need more room than a value column.
    BackupInfoLabel = MakeValue(this, {32, 110, 400, kRowHeight});
    Label8 = MakeCaption(this, "バックアップしたファイル数：", 128);
    LastBackupFileCountLb = MakeValue(this, 128);
    Label12 = MakeCaption(this, "バックアップしたバイト数：", 146);
    LastBackupByteCountLb = MakeValue(this, 146);
    Label10 = MakeCaption(this, "バックアップした行数：", 164);
    LastBackupLineCountLb = MakeValue(this, 164);
    BackupReportBtn = MakeBandButton(this, "レポート", 124);
    BackupReportBtn->OnClick = [this](TSpeedButton*) { BackupReportBtnClick(); };
    Bevel2 = MakeBevel(this, {8, 188, 497, 2});
}

void TVersionDlg::CreateTotalsBand() {
    Label14 = MakeLabel(this, "今までの集計：：", {kCaptionLeft, 196, 300, kRowHeight});
    Label23 = MakeCaption(this, "リストアした回数：", 216);
    TotalRestoreCountLb = MakeValue(this, 216);
    Label21 = MakeCaption(this, "バックアップした回数：", 234);
    TotalBackupCountLb = MakeValue(this, 234);
    Label15 = MakeCaption(this, "バックアップしたファイル数：", 252);
    TotalBackupFileCountLb = MakeValue(this, 252);
    Label19 = MakeCaption(this, "バックアップしたバイト数：", 270);
    TotalBackupByteCountLb = MakeValue(this, 270);
    Label17 = MakeCaption(this, "バックアップした行数：", 288);
    TotalBackupLineCountLb = MakeValue(this, 288);
    TotalRestBtn = MakeBandButton(this, "リセット", 256);
    TotalRestBtn->OnClick = [this](TSpeedButton*) { TotalRestBtnClick(); };
    Bevel3 = MakeBevel(this, {8, 312, 497, 2});
}

void TVersionDlg::CreateLineCountBand() {
    Label4 = MakeLabel(this, "行数カウントを行うファイル：", {kCaptionLeft, 322, 170, kRowHeight});
    LineCountMaskEditBtn = MakeSpeedButton(this, "編集", {188, 320, 40, 20});
    LineCountMaskEditBtn->setAutoRaise(true);
    LineCountMaskEditBtn->OnClick = [this](TSpeedButton*) { LineCountMaskEditBtnClick(); };
    LineCountMaskEd = new QLineEdit(this);
    LineCountMaskEd->setGeometry(kCaptionLeft, 342, 481, 21);
    // textEdited fires for the user's changes only, not for setText. With textChanged,
    // ShowLineCountMask would write the displayed text back into the mask.
    connect(LineCountMaskEd, &QLineEdit::textEdited, this, [this] { LineCountMaskEdChange(); });
    Label5 = MakeLabel(this, "行数カウント機能：", {kCaptionLeft, 378, 110, kRowHeight});
    LineCountEnabledBtn = MakeSpeedButton(this, "有効", {128, 374, 56, 24}, 1);
    LineCountDisabledBtn = MakeSpeedButton(this, "無効", {186, 374, 56, 24}, 1);
    for (TSpeedButton* button : {LineCountEnabledBtn, LineCountDisabledBtn}) {
        // Both buttons share one handler, which tells them apart by the sender.
        button->OnClick = [this](TSpeedButton* sender) { DoLineOrNotClick(sender); };
    }
    // Holds only until the first RefreshInfo, which presses the button matching DoLineCount.
    LineCountDisabledBtn->SetDown(true);
    Button1 = MakeButton(this, "確  認", {397, 380, 100, 30});
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// The result of the modal run is ignored: the handlers have already stored the changes, so there
// is nothing left to apply or discard.
void TVersionDlg::Execute() {
    CenterForm(*this, nullptr, true, true);
    services_.ShowModal(*this);
}

// Also runs after a switch of line counting and after a reset, so it must set both states of
// everything that depends on DoLineCount, not just the one for a first showing.
void TVersionDlg::RefreshInfo() {
    const TStatistics& statistics = settings_.Statistics;
    ShowLineCountMask();
    const bool counting = settings_.DoLineCount;
    (counting ? LineCountEnabledBtn : LineCountDisabledBtn)->SetDown(true);
    LineCountMaskEd->setEnabled(counting);
    SetBase(*LineCountMaskEd, counting ? ClWindow() : ClBtnFace());
    LineCountMaskEditBtn->setEnabled(counting);
    // With counting off the stored counts are hidden, not cleared; switching it on again shows the
    // same numbers.
    Show(*LastBackupLineCountLb, counting ? CountText(statistics.LastBackupLineCount, " 行") : kNoValue);
    Show(*TotalBackupLineCountLb, counting ? CountText(statistics.TotalBackupLineCount, " 行") : kNoValue);

    // The history's byte count serves twice, as the size shown and as the numerator of the ratio,
    // so a smaller percentage means stronger compression.
    Show(*BackupInfoLabel,
         SjisLiteral("履歴サイズ： ") + ByteText(statistics.LastBackupHistoryByteCount) + SjisLiteral("  圧縮比： ") +
             CompressionRatio(statistics.LastBackupHistoryByteCount, statistics.LastBackupByteCount) + "%");
    LastBackupHistoryEd->setText(ToQString(statistics.LastBackupHistory));
    Show(*LastBackupFileCountLb, CountText(statistics.LastBackupFileCount, " ﾌｧｲﾙ"));
    Show(*LastBackupByteCountLb, ByteText(statistics.LastBackupByteCount));
    Show(*TotalRestoreCountLb, CountText(statistics.TotalRestoreCount, " 回"));
    Show(*TotalBackupCountLb, CountText(statistics.TotalBackupCount, " 回"));
    Show(*TotalBackupFileCountLb, CountText(statistics.TotalBackupFileCount, " ﾌｧｲﾙ"));
    Show(*TotalBackupByteCountLb, ByteText(statistics.TotalBackupByteCount));
}

// Acts on the release, and only if the pointer is still over the label, so dragging off before
// letting go cancels the click. The type is tested before the cast, which is valid for mouse
// events only. The event is passed on in either case.
bool TVersionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) Label3Click();
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the model at each showing, so values changed since construction appear.
void TVersionDlg::FormShow() { RefreshInfo(); }

// Any sender but LineCountEnabledBtn switches counting off. The refresh then enables or greys the
// mask box and its edit button to match.
void TVersionDlg::DoLineOrNotClick(TSpeedButton* sender) {
    settings_.DoLineCount = sender == LineCountEnabledBtn;
    RefreshInfo();
}

// A typed character Shift-JIS cannot hold is refused: the box goes back to
// the mask as it stands, which therefore never takes half-right text.
void TVersionDlg::LineCountMaskEdChange() {
    const std::optional<std::string> typed =
        TypedText(services_, this, LineCountMaskEd->text(), InField("行数カウントを行うファイル"));
    if (typed) {
        // The box is not redrawn here, because setText would move the cursor to the end after each
        // typed character.
        settings_.LineCountMask = *typed;
    } else {
        // The model still holds the last accepted mask, so redrawing from it drops the refused
        // edit. As setText emits no textEdited, this does not call the handler again.
        ShowLineCountMask();
    }
}

void TVersionDlg::LineCountMaskEditBtnClick() {
    TEMaskEditDlg editor(services_, this);
    // The result is stored without a check, so Execute has to return the mask it was given when
    // the user changes nothing.
    settings_.LineCountMask = editor.Execute(settings_.LineCountMask);
    ShowLineCountMask();
}

// Clears the five running totals only; the figures, name and report of the last backup stay. There
// is no question beforehand, and the zeros are in the model before the refresh shows them.
void TVersionDlg::TotalRestBtnClick() {
    TStatistics& statistics = settings_.Statistics;
    statistics.TotalRestoreCount = 0;
    statistics.TotalBackupCount = 0;
    statistics.TotalBackupFileCount = 0;
    statistics.TotalBackupByteCount = 0;
    statistics.TotalBackupLineCount = 0;
    RefreshInfo();
}

void TVersionDlg::BackupReportBtnClick() {
    TLastBackupReportDlg report(services_, this);
    report.Execute(settings_.Statistics.LastBackupReport);
}

void TVersionDlg::Label3Click() { services_.ShellOpen(std::string(kMakerWebAddress)); }

void TVersionDlg::ShowLineCountMask() { LineCountMaskEd->setText(ToQString(settings_.LineCountMask)); }
