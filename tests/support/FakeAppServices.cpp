/*
 * Records each call and answers it from the front of the matching queue, or with a default when
 * the queue is empty. Modal dialogs are shown without an event loop and handed to a script.
 */
#include "FakeAppServices.h"

#include <QDialog>

#include <ostream>

namespace {

template <typename T>
T TakeFront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    // Moved out before pop_front destroys the element.
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

int TFakeServices::MessageBox(QWidget*, const std::string& text, const std::string& caption, unsigned style) {
    Boxes.push_back({text, caption, style});
    // The low four bits of the style hold the button set; icon flags do not matter.
    return TakeFront(Answers, (style & 0x0F) == MB_YESNO ? IDYES : IDOK);
}

std::optional<std::string> TFakeServices::InputBox(QWidget*, const std::string& caption, const std::string& prompt,
                                                   const std::string& text) {
    Prompts.push_back({caption, prompt, text});
    return TakeFront(PromptAnswers, std::optional<std::string>(text));
}

bool TFakeServices::ShellOpen(const std::string& target) {
    Opened.push_back(target);
    return TakeFront(OpenResults, true);
}

int TFakeServices::ShowModal(QDialog& dialog) {
    const TDialogScript closeAsByEsc = [](QDialog&) { return int(QDialog::Rejected); };
    const TDialogScript script = TakeFront(DialogScripts, closeAsByEsc);
    dialog.show();
    DialogTitles.push_back(dialog.windowTitle());
    const int result = script(dialog);
    // The script may have closed the dialog itself; finishing it twice is avoided.
    if (dialog.isVisible()) dialog.done(result);
    return result;
}

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
