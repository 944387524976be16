// The system colours the window design names, taken from the desktop palette,
// and the rule that keeps the design's fixed colours readable on a dark one.
//
// The design was drawn for a light desktop: navy text, a white progress bar,
// a grey shadow. On a light palette those colours are kept as they are; on a
// dark palette (its window colour darker than middle grey) each is moved in
// lightness, hue kept, until it stands out from the ground it is drawn on.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

inline QColor ClWindow() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
inline QColor ClBtnFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
inline QColor ClWindowText() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
inline QColor ClGrayText() { return QColor(128, 128, 128); }

// Relative luminance (sRGB, as WCAG defines it): 0 for black, 1 for white.
double Luminance(const QColor& colour);
// Contrast ratio of two colours, 1 (same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b);
bool IsDark(const QColor& ground);
bool IsDarkPalette(const QPalette& palette);

// Text needs 4.5:1 to read at small sizes; a filled area 3:1 to be seen.
constexpr double kTextContrast = 4.5;
constexpr double kAreaContrast = 3.0;

// The design colour when it reaches `minimum` against `ground`; otherwise the
// same hue made lighter (dark ground) or darker (light ground) until it does.
QColor ReadableOn(const QColor& design, const QColor& ground, double minimum = kTextContrast);
// Black or white, whichever stands out more from `ground`.
QColor TextOn(const QColor& ground);
// The face of a pressed (down) speed button: the button face tinted with the
// highlight so it differs from a raised button under either palette.
QColor PressedFace(const QPalette& palette);
