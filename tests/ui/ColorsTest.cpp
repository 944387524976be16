/*
 * Checks the colour rules first as plain functions on fixed grounds, then as widgets paint them.
 * The widget tests give a gauge and a pair of speed buttons a light and a dark palette, render
 * them to images and compare single pixels, by exact colour where the design must survive and by
 * contrast where it may be adapted.
 */
#include "ui/CGauge.h"
#include "ui/Colors.h"
#include "ui/SpeedButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>

namespace {

const QColor kNavy(0, 0, 128);
const QColor kLightWindow(240, 240, 240);
const QColor kDarkWindow(53, 53, 53);

QPalette LightPalette() { return QApplication::style()->standardPalette(); }

// Set by hand so that the dark cases do not depend on the theme of the desktop the tests run on.
QPalette DarkPalette() {
    QPalette palette;
    for (auto role : {QPalette::Window, QPalette::Button}) palette.setColor(role, kDarkWindow);
    palette.setColor(QPalette::Base, QColor(35, 35, 35));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return palette;
}

// grab() renders the widget without its being shown, so these tests need no visible window.
QColor PixelAt(QWidget& widget, int x, int y) { return widget.grab().toImage().pixelColor(x, y); }

TEST(ColorsTest, DesignColourIsKeptWhereItReadsAndLiftedInItsHueWhereItDoesNot) {
    EXPECT_EQ(ReadableOn(kNavy, kLightWindow), kNavy);
    EXPECT_FALSE(IsDark(kLightWindow));
    ASSERT_TRUE(IsDark(kDarkWindow));
    for (QColor design : {kNavy, QColor(0, 0, 255), QColor(255, 0, 0), QColor(128, 0, 0)}) {
        const QColor readable = ReadableOn(design, kDarkWindow);
        EXPECT_GE(Contrast(readable, kDarkWindow), kTextContrast) << design.name().toStdString();
        EXPECT_GT(Luminance(readable), Luminance(design)) << design.name().toStdString();
        // Hues are in degrees; the tolerance of 2 leaves room for rounding in the colour
        // conversion.
        EXPECT_NEAR(readable.hslHue(), design.hslHue(), 2) << design.name().toStdString();
    }
    const QColor paleBlue(200, 200, 255);
    const QColor darkened = ReadableOn(paleBlue, Qt::white);
    EXPECT_GE(Contrast(darkened, Qt::white), kTextContrast);
    EXPECT_LT(Luminance(darkened), Luminance(paleBlue)) << "on light ground a colour goes darker";
}

TEST(ColorsTest, GaugeUsesTheDesignOnLightAndTheGroundOfADarkPalette) {
    struct {
        const char* Name;
        QPalette Palette;
        bool Dark;
    } cases[] = {{"light", LightPalette(), false}, {"dark", DarkPalette(), true}};
    for (auto& c : cases) {
        TCGauge gauge(nullptr);
        gauge.setPalette(c.Palette);
        gauge.resize(200, 16);
        gauge.SetForeColor(kNavy);
        gauge.SetProgress(50);
        // At progress 50, x = 5 must lie in the filled part and x = 195 of 200 in the empty one; y
        // = 2 keeps both samples near the top edge, away from the middle of the gauge.
        const QColor filled = PixelAt(gauge, 5, 2);
        const QColor empty = PixelAt(gauge, 195, 2);
        if (c.Dark) {
            EXPECT_EQ(empty, c.Palette.color(QPalette::Base)) << c.Name;
            EXPECT_GE(Contrast(filled, empty), kAreaContrast) << c.Name;
        } else {
            EXPECT_EQ(empty, QColor(Qt::white)) << c.Name;
            EXPECT_EQ(filled, kNavy) << c.Name;
        }
    }
}

TEST(ColorsTest, PressedSpeedButtonStandsApartFromARaisedOneUnderEitherPalette) {
    for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
        QWidget parent;
        // Set on the parent before the buttons exist; they take it over by palette inheritance.
        parent.setPalette(palette);
        TSpeedButton down(&parent, 1, 0);
        TSpeedButton up(&parent, 1, 3);
        for (TSpeedButton* button : {&down, &up}) button->resize(60, 24);
        down.SetDown(true);
        // (30, 12) is the centre of a 60 by 24 button, so the face is sampled and not its border.
        const QColor downFace = PixelAt(down, 30, 12);
        const QColor upFace = PixelAt(up, 30, 12);
        EXPECT_GE(Contrast(downFace, upFace), 1.3)
            << downFace.name().toStdString() << " against " << upFace.name().toStdString();
    }
}

}  // namespace
