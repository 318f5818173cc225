// Paints the built-in canvas background pictures ("preset_bg_<name>.png") into the folder given as the
// only argument. The pictures are our own artwork, drawn from a few smooth fields of colour, so the
// build makes them instead of keeping large binary files in the repository.

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int width = 1280;
constexpr int height = 720;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// One picture: a base gradient plus a family's own shape, both in unit coordinates (y downwards).
using Painter = Colour (*)(double x, double y, int variant);

Colour shadow(double x, double y, int variant)
{
    Colour light = mix({ 0.93, 0.92, 0.90 }, { 0.55, 0.60, 0.70 }, variant / 6.0);
    Colour dark = mix({ 0.20, 0.20, 0.24 }, { 0.05, 0.06, 0.10 }, variant / 6.0);
    double falloff = smooth(std::hypot(x - 0.35, y - 0.3) / 1.1);
    double band = smooth((x + y - 0.9) * 2.5) * 0.35;
    return mix(mix(light, dark, falloff), dark, band);
}

Colour chromatic(double x, double y, int variant)
{
    double phase = variant * 0.9;
    return { 0.5 + 0.45 * std::sin(3.1 * x + phase), 0.5 + 0.45 * std::sin(2.3 * y + 2.1 + phase),
        0.55 + 0.4 * std::sin(2.7 * (x + y) + 4.2 + phase) };
}

Colour gloss(double x, double y, int variant)
{
    Colour base = mix({ 0.10, 0.12, 0.20 }, { 0.30, 0.10, 0.25 }, variant / 4.0);
    double sheen = std::pow(std::max(0.0, std::sin((x * 1.4 - y * 0.8) * 3.14159 + 0.6)), 6.0);
    return mix(mix(base, { 0.35, 0.40, 0.60 }, y), { 0.95, 0.95, 1.0 }, sheen * 0.55);
}

Colour streak(double x, double y, int variant)
{
    Colour base = mix({ 0.98, 0.55, 0.30 }, { 0.45, 0.25, 0.70 }, smooth(x * 0.8 + y * 0.4));
    if (variant > 0)
        base = mix(base, { 0.20, 0.35, 0.75 }, 0.4);
    double lines = std::pow(std::max(0.0, std::sin((x * 2.0 + y) * 18.0)), 24.0) * smooth(1.2 - y);
    return mix(base, { 1, 1, 1 }, lines * 0.35);
}

Colour aqua(double x, double y, int variant)
{
    double wave = 0.5 + 0.5 * std::sin(x * 5.0 + std::sin(y * 4.0 + variant) * 1.5);
    Colour deep = mix({ 0.02, 0.25, 0.40 }, { 0.05, 0.15, 0.35 }, variant / 6.0);
    return mix(mix(deep, { 0.20, 0.70, 0.75 }, smooth(1 - y)), { 0.55, 0.90, 0.90 }, wave * 0.3);
}

Colour slash(double x, double y, int variant)
{
    Colour first = variant == 0 ? Colour { 0.12, 0.14, 0.18 } : Colour { 0.85, 0.30, 0.35 };
    Colour second = variant == 0 ? Colour { 0.35, 0.38, 0.45 } : Colour { 0.25, 0.20, 0.45 };
    double edge = smooth((x - 0.45 - (y - 0.5) * 0.6) * 60.0);
    return mix(mix(first, second, edge), { 0, 0, 0 }, 0.25 * y);
}

struct Picture {
    const char* name;
    Painter painter;
    int variant;
};

const Picture pictures[] = {
    { "shadow6", shadow, 6 }, { "chromatic4", chromatic, 4 }, { "shadow5", shadow, 5 }, { "gloss0", gloss, 0 },
    { "streak4", streak, 4 }, { "aqua5", aqua, 5 }, { "aqua4", aqua, 4 }, { "slash4", slash, 4 },
    { "aqua6", aqua, 6 }, { "chromatic5", chromatic, 5 }, { "gloss4", gloss, 4 }, { "streak0", streak, 0 },
    { "shadow4", shadow, 4 }, { "slash0", slash, 0 }, { "shadow0", shadow, 0 },
};

int channel(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& picture : pictures) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int row = 0; row < height; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int column = 0; column < width; ++column) {
                Colour colour = picture.painter((column + 0.5) / width, (row + 0.5) / height, picture.variant);
                line[column] = qRgb(channel(colour.r), channel(colour.g), channel(colour.b));
            }
        }
        std::string file = folder + "/preset_bg_" + picture.name + ".png";
        if (!image.save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
