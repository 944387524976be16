#include "ui/FormShow.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace {

class TCountingForm : public TFormShow<QDialog> {
public:
    void FormShow() override { ++Showings; }
    int Showings = 0;
};

// A window coming back from the minimised state gets a show event from the
// window system, which must not count as a showing.
TEST(FormShowTest, OnlyAShowingByTheProgramRunsFormShow) {
    TCountingForm form;
    form.show();
    EXPECT_EQ(form.Showings, 1);
    form.setWindowState(Qt::WindowMinimized);
    form.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Showings, 1) << "restored from minimised";
    form.hide();
    form.show();
    EXPECT_EQ(form.Showings, 2);
}

}  // namespace
