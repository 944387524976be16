// What the dialog tests share: scripts act in place of the user while a
// dialog is shown and end with the dialog's own outcome.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <string>

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// How a scripted showing ends: as the dialog closed itself, or as by Esc when
// the script left it open.
inline int Outcome(const QDialog& dialog) { return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result(); }

// Before its first showing a window has no frame yet, so it is centred by its
// client area: its frame may stand off the centre by half the frame's size.
inline void ExpectCentredOver(const QDialog& dialog, const QRect& area) {
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    const QPoint offset = dialog.frameGeometry().center() - area.center();
    EXPECT_LE(std::abs(offset.x()), frame.width() / 2 + 1);
    EXPECT_LE(std::abs(offset.y()), frame.height() / 2 + 1);
}
