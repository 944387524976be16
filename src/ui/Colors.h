// The system colours the window design names, taken from the desktop palette.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

inline QColor ClWindow() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
inline QColor ClBtnFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
inline QColor ClWindowText() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
inline QColor ClGrayText() { return QColor(128, 128, 128); }
