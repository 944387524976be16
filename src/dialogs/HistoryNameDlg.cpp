/*
 * Asks for a history name and lets the dialog close only with one that passes its checks.
 * Button1Click converts the typed text to Shift-JIS, trims it and passes it to Refusal; a refusal
 * shows a message and keeps the dialog open. An approved name waits in acceptedName_ until Execute
 * sees the accepted result and copies it to HistoryName.
 */
#include "dialogs/HistoryNameDlg.h"

#include "dialogs/DialogControls.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/TypedText.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

// The controls keep a margin of 8 on both sides: the edit box ends at 8 + 354 = 362, as does
// Button2 at 287 + 75.
constexpr int kClientWidth = 370;
constexpr int kClientHeight = 84;

const char* const kInvalidName = "不正な履歴名";

}  // namespace

TNameDlg::TNameDlg(TAppServices& services, QWidget* owner, TSetNames setNames)
    : TFormShow(owner), services_(services), setNames_(std::move(setNames)) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);
    setWindowTitle(Jp("新しい履歴の生成"));

    Label2 = MakeLabel(this, "生成するバックアップセット履歴の名前：", {8, 8, 354, 14});
    NameEd = new QLineEdit(this);
    NameEd->setGeometry(8, 24, 354, 21);
    Button1 = MakeButton(this, "生成(&M)", {206, 53, 75, 25});
    Button1->setDefault(true);
    Button2 = MakeButton(this, "ｷｬﾝｾﾙ", {287, 53, 75, 25});

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TNameDlg::Execute() {
    NameEd->clear();
    NameEd->selectAll();
    CenterForm(*this, parentWidget(), true, true);
    if (services_.ShowModal(*this) != QDialog::Accepted) return false;
    HistoryName = acceptedName_;
    return true;
}

// The dialog is reused, so the focus could otherwise still be on the button that closed it last
// time.
void TNameDlg::FormShow() { NameEd->setFocus(); }

void TNameDlg::Button1Click() {
    // Trimming needs the Shift-JIS bytes, so a name without them is refused
    // first and left in the box as typed.
    const std::optional<std::string> typed =
        TypedText(services_, this, NameEd->text(), SjisLiteral("履歴名に、"), SjisLiteral(kInvalidName));
    if (!typed) {
        NameEd->setFocus();
        return;
    }
    const std::string name = TrimText(*typed);
    // The trimmed name goes back into the box before it is judged, so a refusal refers to what the
    // user sees.
    NameEd->setText(ToQString(name));
    if (const auto refusal = Refusal(name)) {
        Refuse(refusal->first, refusal->second);
        return;
    }
    acceptedName_ = name;
    accept();
}

// The first failing test picks the message: a taken name that also holds '/' is reported as taken.
// Names are compared byte for byte, so "Set1" is free while "set1" exists.
std::optional<std::pair<std::string, std::string>> TNameDlg::Refusal(const std::string& name) const {
    if (name.empty()) return std::pair{SjisLiteral("名前を入力してください。"), SjisLiteral(kInvalidName)};
    const std::vector<std::string> taken = setNames_();
    if (std::find(taken.begin(), taken.end(), name) != taken.end())
        return std::pair{SjisLiteral("この名前はすでに使われています。"), SjisLiteral("履歴名の重複")};
    // '/' never occurs as the second byte of a Shift-JIS character.
    if (name.find('/') != std::string::npos)
        return std::pair{SjisLiteral("履歴名に'/'は使えません。"), SjisLiteral(kInvalidName)};
    return std::nullopt;
}

void TNameDlg::Refuse(const std::string& text, const std::string& caption) {
    services_.MessageBox(this, text, caption, MB_OK | MB_ICONERROR);
    NameEd->setFocus();
}
