// Everything of the desktop program that waits for the user outside its own
// windows passes through one service: message boxes, the beep, the one-line
// prompt, the desktop's opener and the modal showing of dialogs (folders are
// picked in a dialog of our own, shown through the last). Tests answer all of
// them from a script, without modal loops. Styles and answers of the boxes
// keep the values of the Windows message box the window design names.
#pragma once

#include <optional>
#include <string>

class QDialog;
class QWidget;

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class TAppServices {
public:
    virtual ~TAppServices() = default;

    // Shows a modal box owned by `owner` (may be null); texts are Shift-JIS.
    // Returns the IDxxx of the pressed button.
    virtual int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) = 0;

    // The default system beep.
    virtual void Beep() = 0;

    // A one-line prompt preset to `text`. Returns the text as confirmed with
    // OK, or nothing when cancelled; every text is Shift-JIS.
    virtual std::optional<std::string> InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                                                const std::string& text) = 0;

    // Hands a Shift-JIS path or an http(s) address to the desktop's opener,
    // which shows a folder in the file manager and an address in the browser.
    // True when the opener was started; an empty text and a path without a
    // native form open nothing and give false. A relative path is taken from
    // the current directory.
    virtual bool ShellOpen(const std::string& target) = 0;

    // Shows `dialog` modally and returns its result code (QDialog::Accepted,
    // QDialog::Rejected or what the dialog passed to done()).
    virtual int ShowModal(QDialog& dialog) = 0;
};

// The real services on Qt. The boxes are QMessageBox with the standard
// buttons, which read はい/いいえ/キャンセル once Qt's Japanese translation is
// installed. The opener is QDesktopServices, which on Linux desktops runs
// xdg-open.
//
// The prompt never returns half-right text: when what the user typed holds a
// character Shift-JIS cannot hold, an input error box names the characters by
// code point and the prompt comes back with the entry still in it, until the
// user fixes it or cancels. It shows its dialog and boxes through ShowModal and
// MessageBox, so this rule can be checked by overriding those two.
class TQtAppServices : public TAppServices {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override;
    std::optional<std::string> InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                                        const std::string& text) override;
    bool ShellOpen(const std::string& target) override;
    int ShowModal(QDialog& dialog) override;
};
