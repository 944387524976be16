#include "ui/Colors.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& a, const QColor& b, double share) {
    auto channel = [share](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * share)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

}  // namespace

double Luminance(const QColor& colour) {
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) + 0.0722 * Linear(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Dark means white stands out more from it than black does: a luminance below
// about 0.18, a little darker than middle grey.
bool IsDark(const QColor& ground) { return Contrast(ground, Qt::white) > Contrast(ground, Qt::black); }

bool IsDarkPalette(const QPalette& palette) { return IsDark(palette.color(QPalette::Active, QPalette::Window)); }

QColor ReadableOn(const QColor& design, const QColor& ground, double minimum) {
    if (Contrast(design, ground) >= minimum) return design;
    const QColor toward = IsDark(ground) ? QColor(Qt::white) : QColor(Qt::black);
    // Lightness in HSL keeps the hue and as much saturation as the bound
    // allows; the step is fine enough that the first readable one is chosen.
    const int hue = design.hslHue();
    const int saturation = design.hslSaturation();
    const int from = design.lightness();
    const int to = toward.lightness();
    const int step = to > from ? 1 : -1;
    for (int lightness = from; lightness != to; lightness += step) {
        const QColor candidate = QColor::fromHsl(hue, saturation, lightness);
        if (Contrast(candidate, ground) >= minimum) return candidate;
    }
    return toward;
}

QColor TextOn(const QColor& ground) { return IsDark(ground) ? QColor(Qt::white) : QColor(Qt::black); }

QColor PressedFace(const QPalette& palette) {
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    return Mix(face, palette.color(QPalette::Active, QPalette::Highlight), 0.35);
}
