#include "ui/AppServices.h"

#include "ui/TypedText.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(unsigned style) {
    switch (style & 0x0F) {
        case MB_OKCANCEL:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MB_YESNO:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

int AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDOK;
    }
}

// A box is only as wide as its text and buttons, and the window manager cuts a
// longer title short ("名前が...ます"), which hides what the box is about. Qt
// leaves 50 pixels beside the title's text, less than a title bar's icon and
// buttons take. The button row, which spans the box, is made wide enough for
// the title in the title bar's font, bold as window managers commonly draw it,
// with room for the icon, three buttons and the margins.
constexpr int kTitleBarFurnitureInLines = 8;

void MakeRoomForTitle(QMessageBox& box) {
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (!buttons || !box.layout()) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QMargins margins = box.layout()->contentsMargins();
    buttons->setMinimumWidth(metrics.horizontalAdvance(box.windowTitle()) +
                             kTitleBarFurnitureInLines * metrics.height() - margins.left() - margins.right());
}

// Shows `dialog` until it is cancelled or its entry has a Shift-JIS form.
std::optional<std::string> AskUntilShiftJis(TAppServices& services, QDialog& dialog,
                                            const std::function<QString()>& entry) {
    while (services.ShowModal(dialog) == QDialog::Accepted) {
        if (auto sjis = TypedText(services, &dialog, entry(), "")) return sjis;
    }
    return std::nullopt;
}

bool IsWebAddress(const std::string& target) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (SameTextIgnoringAsciiCase(std::string_view(target).substr(0, scheme.size()), scheme)) return true;
    }
    return false;
}

std::optional<QUrl> WebUrl(const std::string& address) {
    const auto utf8 = SjisToUtf8(address);
    if (!utf8) return std::nullopt;
    return QUrl(QString::fromStdString(*utf8), QUrl::StrictMode);
}

std::optional<QUrl> FileUrl(const std::string& path) {
    const auto native = NativePath(path);
    if (!native) return std::nullopt;
    return QUrl::fromLocalFile(QFileInfo(*native).absoluteFilePath());
}

}  // namespace

int TQtAppServices::MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) {
    QMessageBox box(IconOf(style), ToQString(caption), ToQString(text), ButtonsOf(style), owner);
    MakeRoomForTitle(box);
    return AnswerOf(box.exec());
}

void TQtAppServices::Beep() { QApplication::beep(); }

std::optional<std::string> TQtAppServices::InputBox(QWidget* owner, const std::string& caption,
                                                    const std::string& prompt, const std::string& text) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(ToQString(caption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(text));
    return AskUntilShiftJis(*this, dialog, [&] { return dialog.textValue(); });
}

bool TQtAppServices::ShellOpen(const std::string& target) {
    const std::optional<QUrl> url = IsWebAddress(target) ? WebUrl(target) : FileUrl(target);
    return url && url->isValid() && QDesktopServices::openUrl(*url);
}

int TQtAppServices::ShowModal(QDialog& dialog) { return dialog.exec(); }
