/*
 * Checks where CenterForm puts a form. The parametrized cases centre it over a fixed reference
 * window on both axes, one or neither, and a separate test passes no reference and expects the
 * middle of the screen. The expected values are top-left corners of the form's frame.
 */
#include "ui/CenterForm.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <ostream>

namespace {

struct CenterCase {
    const char* name;
    int width;
    bool horizontally;
    bool vertically;
    QPoint expected;
};

// GoogleTest prints this name for a case in place of the struct's raw bytes.
void PrintTo(const CenterCase& c, std::ostream* out) { *out << c.name; }

class CenterFormOverReferenceTest : public testing::TestWithParam<CenterCase> {};

// The reference window spans x 100..399 and y 50..249; the form starts at (7, 9), 41 high.
TEST_P(CenterFormOverReferenceTest, PlacesTheFormOverTheReferenceOnTheAxesAskedFor) {
    QWidget reference;
    reference.setGeometry(100, 50, 300, 200);
    QWidget form;
    form.setGeometry(7, 9, GetParam().width, 41);
    CenterForm(form, &reference, GetParam().horizontally, GetParam().vertically);
    EXPECT_EQ(form.frameGeometry().topLeft(), GetParam().expected);
    EXPECT_EQ(form.size(), QSize(GetParam().width, 41)) << "only moved";
}

// For "Both", x is 100 + (300 - 101) / 2 = 199 and y is 50 + (200 - 41) / 2 = 129, each half cut
// to a whole pixel; an axis not asked for keeps the form's own 7 or 9.
INSTANTIATE_TEST_SUITE_P(Cases, CenterFormOverReferenceTest,
                         testing::Values(CenterCase{"Both", 101, true, true, {199, 129}},
                                         CenterCase{"HorizontallyOnly", 101, true, false, {199, 9}},
                                         CenterCase{"VerticallyOnly", 101, false, true, {7, 129}},
                                         CenterCase{"Neither", 101, false, false, {7, 9}},
                                         // 100 + (300 - 401) / 2 = 50, not the 49 of a floored halving
                                         CenterCase{"WiderThanTheReference", 401, true, false, {50, 9}}),
                         [](const testing::TestParamInfo<CenterCase>& info) { return info.param.name; });

TEST(CenterFormTest, WithoutReferenceCentresOnTheScreen) {
    QWidget form;
    form.setGeometry(0, 0, 101, 41);
    CenterForm(form, nullptr, true, true);
    const QRect screen = form.screen()->geometry();
    const QRect placed = form.frameGeometry();
    // The gaps on opposite sides may differ by one pixel, since an odd remainder cannot be split
    // evenly.
    EXPECT_LE(std::abs((placed.left() - screen.left()) - (screen.right() - placed.right())), 1);
    EXPECT_LE(std::abs((placed.top() - screen.top()) - (screen.bottom() - placed.bottom())), 1);
}

}  // namespace
