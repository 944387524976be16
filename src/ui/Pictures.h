// The program's own pictures, drawn in code: the program icon (a blue archive
// box with a downward arrow) and the two notification-area pictures (the box
// with green arrows while working, with a red bar while stopped).
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program picture on a 32 x 32 grid, for any paint device (the installed
// icons are drawn from it).
void DrawProgramPicture(QPainter& painter);
QPixmap ProgramPicture(int size = 32);
QIcon ProgramIcon();
QPixmap WorkPicture(int size = 16);
QPixmap StopPicture(int size = 16);
