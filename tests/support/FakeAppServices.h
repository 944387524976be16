// The services of the desktop program as tests see them: every box is
// recorded and answered from a script, so no test enters a modal loop.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/AppServices.h"

struct TShownBox {
    std::string Text;     // Shift-JIS
    std::string Caption;  // Shift-JIS
    unsigned Style;
};

class TFakeServices : public TAppServices {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override { ++Beeps; }

    std::vector<TShownBox> Boxes;
    std::deque<int> Answers;  // taken from the front; IDOK (or IDYES) when empty
    int Beeps = 0;
};
