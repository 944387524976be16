// The services of the desktop program as tests see them: every call is
// recorded and answered from a script, so no test enters a modal loop. An
// empty script answers as a user who confirms at once: OK (or Yes), the
// preset text, an opener that starts. A dialog without a script is closed as
// by Esc, since its OK button has rules only a script can meet.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "ui/AppServices.h"

// Every text below is Shift-JIS.
struct TShownBox {
    std::string Text;
    std::string Caption;
    unsigned Style;
};

struct TShownPrompt {
    std::string Caption;
    std::string Prompt;
    std::string Text;
};

class TFakeServices : public TAppServices {
public:
    // What a test does in place of the user while a dialog is shown: it may
    // set fields and click, and returns the result code ShowModal gives.
    using TDialogScript = std::function<int(QDialog&)>;

    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override { ++Beeps; }
    std::optional<std::string> InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                                        const std::string& text) override;
    bool ShellOpen(const std::string& target) override;
    // Shows the dialog without a modal loop and runs the next script on it;
    // a dialog the script left open is closed with done() and the script's
    // code, as the end of a modal showing would.
    int ShowModal(QDialog& dialog) override;

    // Scripts and answers are taken from the front.
    std::vector<TShownBox> Boxes;
    std::deque<int> Answers;  // IDOK (IDYES for a Yes/No box) when empty
    int Beeps = 0;

    std::vector<TShownPrompt> Prompts;
    std::deque<std::optional<std::string>> PromptAnswers;  // the preset text when empty

    std::vector<std::string> Opened;  // ShellOpen targets
    std::deque<bool> OpenResults;     // true when empty

    std::vector<QString> DialogTitles;        // window title of each dialog as it was shown
    std::deque<TDialogScript> DialogScripts;  // QDialog::Rejected when empty
};

// Failure messages show recorded titles and other Qt texts as text.
void PrintTo(const QString& text, std::ostream* out);
