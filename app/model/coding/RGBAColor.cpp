#include "app/model/coding/RGBAColor.h"

#include "app/model/coding/HashCombine.h"
#include "app/model/coding/OKLabConversion.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace kestrovane {

double clampedColorComponent(double value, double nonFinite)
{
    if (!std::isfinite(value))
        return nonFinite;
    return std::clamp(value, 0.0, 1.0);
}

double clampedToUnitInterval(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

bool RGBAColor::isFinite() const
{
    return std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a);
}

RGBAColor RGBAColor::normalized() const
{
    return { clampedColorComponent(r, 0), clampedColorComponent(g, 0), clampedColorComponent(b, 0), clampedColorComponent(a, 1) };
}

namespace {

// A normalised component is within 0 to 1, so the rounded byte always fits.
unsigned byteOf(double component)
{
    return static_cast<unsigned>(std::round(component * 255));
}

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}


}

double linearFromSRGB(double component)
{
    if (component <= 0.04045)
        return component / 12.92;
    return std::pow((component + 0.055) / 1.055, 2.4);
}

double sRGBEncoded(double linear)
{
    if (linear <= 0)
        return 0;
    if (linear <= 0.0031308)
        return 12.92 * linear;
    return 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

std::string RGBAColor::hexString() const
{
    RGBAColor normal = normalized();
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteOf(normal.r), byteOf(normal.g), byteOf(normal.b));
    return text;
}

std::optional<RGBAColor> RGBAColor::fromHex(std::string_view text)
{
    std::string_view digits = trimmedWhitespaceAndNewlines(text);
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return std::nullopt;
    unsigned value = 0;
    for (char digit : digits) {
        int nibble = hexDigitValue(digit);
        if (nibble < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(nibble);
    }
    return RGBAColor { ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1.0 };
}

std::optional<unsigned> RGBAColor::hexByte(std::string_view text)
{
    if (text.size() != 2)
        return std::nullopt;
    const int high = hexDigitValue(text[0]);
    const int low = hexDigitValue(text[1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<unsigned>(high * 16 + low);
}

RGBAColor::HSB RGBAColor::hsb() const
{
    RGBAColor normal = normalized();
    double maximum = std::max({ normal.r, normal.g, normal.b });
    double minimum = std::min({ normal.r, normal.g, normal.b });
    double delta = maximum - minimum;
    double hue = 0;
    if (delta != 0) {
        if (normal.r == maximum)
            hue = (normal.g - normal.b) / delta;
        else if (normal.g == maximum)
            hue = (normal.b - normal.r) / delta + 2;
        else
            hue = (normal.r - normal.g) / delta + 4;
        hue /= 6;
        if (hue < 0)
            hue += 1;
    }
    return { hue, maximum != 0 ? delta / maximum : 0, maximum };
}

RGBAColor RGBAColor::fromHSB(const HSB& hsb, double alpha)
{
    double hue = std::isfinite(hsb.hue) ? std::fmod(hsb.hue, 1.0) : 0;
    if (hue < 0)
        hue += 1;
    double s = clampedToUnitInterval(hsb.saturation);
    double v = clampedToUnitInterval(hsb.brightness);
    if (s == 0)
        return { v, v, v, alpha };
    // The hue is within 0 to 1 here, so the sector is a small whole number.
    double h6 = hue * 6;
    double sector = std::floor(h6);
    double f = h6 - sector;
    double p = v * (1 - s);
    double q = v * (1 - f * s);
    double t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(sector) % 6) {
    case 0:
        return { v, t, p, alpha };
    case 1:
        return { q, v, p, alpha };
    case 2:
        return { p, v, t, alpha };
    case 3:
        return { p, q, v, alpha };
    case 4:
        return { t, p, v, alpha };
    default:
        return { v, p, q, alpha };
    }
}

RGBAColor::OKLab RGBAColor::oklab() const
{
    double red = linearFromSRGB(r);
    double green = linearFromSRGB(g);
    double blue = linearFromSRGB(b);
    double l = std::cbrt(0.4122214708 * red + 0.5363325363 * green + 0.0514459929 * blue);
    double m = std::cbrt(0.2119034982 * red + 0.6806995451 * green + 0.1073969566 * blue);
    double s = std::cbrt(0.0883024619 * red + 0.2817188376 * green + 0.6299787005 * blue);
    return {
        0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
    };
}

RGBAColor RGBAColor::fromOKLab(const OKLab& lab, double alpha)
{
    LinearRGB linear = linearRGBFromOKLab(lab);
    auto encoded = [](double component) { return clampedColorComponent(sRGBEncoded(component), 0); };
    return { encoded(linear.r), encoded(linear.g), encoded(linear.b), clampedColorComponent(alpha, 0) };
}

RGBAColor RGBAColor::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    RGBAColor color { reader.readDouble("r"), reader.readDouble("g"), reader.readDouble("b"), reader.readDoubleIfPresent("a").value_or(1.0) };
    return color.normalized();
}

nlohmann::json RGBAColor::encode(const RGBAColor& color, const CodingPath& path)
{
    RGBAColor normal = color.normalized();
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("r", normal.r);
    writer.writeDouble("g", normal.g);
    writer.writeDouble("b", normal.b);
    writer.writeDouble("a", normal.a);
    return object;
}

std::size_t hashValue(const RGBAColor& color)
{
    std::size_t seed = 0;
    hashCombine(seed, color.r);
    hashCombine(seed, color.g);
    hashCombine(seed, color.b);
    hashCombine(seed, color.a);
    return seed;
}

}
