// The history name dialog (TNameDlg): the name of a new history set. The
// dialog only checks the name; the caller creates the set. One instance
// lives as long as the main window and is reused: every Execute starts from
// an empty box. The names already taken are asked for at each check, so the
// dialog never holds a copy of the settings tree.
#pragma once

#include "ui/FormShow.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class TAppServices;

class TNameDlg : public TFormShow<QDialog> {
public:
    // The Shift-JIS names of the existing sets.
    using TSetNames = std::function<std::vector<std::string>()>;

    // The dialog is centred over `owner` whenever it is shown.
    TNameDlg(TAppServices& services, QWidget* owner, TSetNames setNames);

    // Shows the dialog modally with an empty box. True when it was closed
    // with an accepted name, which HistoryName then holds; otherwise
    // HistoryName keeps what it held.
    bool Execute();

    void FormShow() override;
    // Trims the name in the box and closes when it is not empty, not taken
    // (letter case counts) and free of '/'; otherwise it says why and stays.
    void Button1Click();

    std::string HistoryName;  // Shift-JIS

    QLabel* Label2;
    QLineEdit* NameEd;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    // Why the trimmed Shift-JIS name cannot serve, as the text and caption
    // of the box; none when it can.
    std::optional<std::pair<std::string, std::string>> Refusal(const std::string& name) const;
    void Refuse(const std::string& text, const std::string& caption);

    TAppServices& services_;
    TSetNames setNames_;
    std::string acceptedName_;
};
