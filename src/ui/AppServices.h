// Every message box and the beep of the desktop program pass through one
// service, so tests answer the boxes without modal loops. Styles and answers
// keep the values of the Windows message box the window design names.
#pragma once

#include <string>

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
};

// The real boxes: QMessageBox with the standard buttons, which read
// はい/いいえ/キャンセル once Qt's Japanese translation is installed.
class TQtAppServices : public TAppServices {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override;
};
