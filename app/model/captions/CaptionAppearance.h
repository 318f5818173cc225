#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/coding/RGBAColor.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// How burned-in captions look: a style, a size factor within 0.65 to 1.6 and an optional opaque text colour.
struct CaptionAppearance {
    enum class Style { darkBackground, lightBackground, outline };

    static constexpr double minimumScale = 0.65;
    static constexpr double maximumScale = 1.6;

    // The appearance of a new project and of a project stored without one.
    CaptionAppearance() = default;
    // Normalises its inputs: a non-finite scale is 1 and others are clamped; a text colour is clamped
    // and made opaque.
    CaptionAppearance(Style, double scale, std::optional<RGBAColor> textColor);

    Style style() const { return m_style; }
    double scale() const { return m_scale; }
    const std::optional<RGBAColor>& textColor() const { return m_textColor; }

    // Style strings this release did not recognise; the only key is "style".
    PersistedEnumRawValueTable unknownRawValues;

    static CaptionAppearance decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const CaptionAppearance&, const CodingPath& = {});

    bool operator==(const CaptionAppearance&) const = default;

private:
    Style m_style = Style::darkBackground;
    double m_scale = 1.0;
    std::optional<RGBAColor> m_textColor;
};

template<>
struct EnumRawValues<CaptionAppearance::Style> {
    static constexpr std::string_view typeName = "CaptionAppearance.Style";
    static constexpr RawValueCase<CaptionAppearance::Style> cases[] = {
        { CaptionAppearance::Style::darkBackground, "darkBackground" },
        { CaptionAppearance::Style::lightBackground, "lightBackground" },
        { CaptionAppearance::Style::outline, "outline" },
    };
};

}
