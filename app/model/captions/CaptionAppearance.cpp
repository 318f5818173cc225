#include "app/model/captions/CaptionAppearance.h"

#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

CaptionAppearance::CaptionAppearance(Style style, double scale, std::optional<RGBAColor> textColor)
    : m_style(style)
    , m_scale(std::isfinite(scale) ? std::clamp(scale, minimumScale, maximumScale) : 1.0)
{
    if (textColor) {
        RGBAColor opaque = textColor->normalized();
        opaque.a = 1.0;
        m_textColor = opaque;
    }
}

CaptionAppearance CaptionAppearance::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    PersistedEnumDecoder enums(reader);
    Style style = enums.decode("style", Style::darkBackground);
    double scale = reader.readDoubleIfPresent("scale").value_or(1.0);
    auto textColor = reader.decodeIfPresent("textColor", RGBAColor::decode);
    CaptionAppearance appearance(style, scale, textColor);
    appearance.unknownRawValues = enums.takeUnknownValues();
    return appearance;
}

nlohmann::json CaptionAppearance::encode(const CaptionAppearance& appearance, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("scale", appearance.scale());
    writer.encodeIfPresent("textColor", appearance.textColor(), RGBAColor::encode);
    PersistedEnumEncoder enums(writer, appearance.unknownRawValues);
    enums.encode(appearance.style(), "style");
    return object;
}

}
