// Writes the installed icon files from the picture the program paints for
// itself, so the desktop's icon and the window's icon cannot drift apart:
// sorvane.svg (scalable) and sorvane-<size>.png for each size given.
//
//   sorvane-icon-writer OUTPUT_DIR SIZE...
#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr int kGrid = 32;

bool WriteSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kGrid, kGrid));
    svg.setViewBox(QRect(0, 0, kGrid, kGrid));
    svg.setTitle("SORVANE");
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    DrawProgramPicture(painter);
    return painter.end();
}

bool WritePng(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / double(kGrid), size / double(kGrid));
    DrawProgramPicture(painter);
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: sorvane-icon-writer OUTPUT_DIR SIZE...\n";
        return 2;
    }
    // The application gives the painter a resolved default font; without one
    // the SVG would carry a font size of -1 that Qt's own renderer warns about.
    QGuiApplication application(argc, argv);
    const QString directory = QString::fromLocal8Bit(argv[1]);
    const QString svgPath = directory + "/sorvane.svg";
    if (!WriteSvg(svgPath)) {
        std::cerr << "sorvane-icon-writer: cannot write " << svgPath.toStdString() << "\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString pngPath = directory + "/sorvane-" + QString::number(size) + ".png";
        if (size <= 0 || !WritePng(pngPath, size)) {
            std::cerr << "sorvane-icon-writer: cannot write " << pngPath.toStdString() << " (size " << argv[i] << ")\n";
            return 1;
        }
    }
    return 0;
}
