#include "FakeAppServices.h"

int TFakeServices::MessageBox(QWidget*, const std::string& text, const std::string& caption, unsigned style) {
    Boxes.push_back({text, caption, style});
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}
