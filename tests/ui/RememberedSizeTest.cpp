// A dialog opens at the size it was left at, fitted to its owner's screen,
// and keeps the size it is closed at.
#include "ui/RememberedSize.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>

namespace {

TEST(RememberedSize, ADialogOpensAtItsKeptSizeFittedToTheScreenAndKeepsItsLastOne) {
    QWidget owner;
    const QSize room = owner.screen()->availableGeometry().size();
    const QSize byDefault(400, 250);
    const struct {
        const char* what;
        TDialogSize kept;
        QSize opened;
    } cases[] = {
        {"kept", {300, 200}, {300, 200}},
        {"unknown: the default", {}, byDefault},
        {"wider than the screen", {room.width() * 2, 200}, {room.width(), 200}},
        {"taller than the screen", {300, room.height() + 1}, {300, room.height()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog(&owner);
        TDialogSize kept = c.kept;
        TRememberedSize size(dialog, kept, byDefault);
        size.Apply();
        EXPECT_EQ(dialog.size(), c.opened);
        dialog.resize(320, 210);
        size.Keep();
        EXPECT_EQ(kept, (TDialogSize{320, 210}));
    }
}

}  // namespace
