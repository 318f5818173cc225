#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QColor>

#include <optional>

namespace kestrovane::DS {

// The tone of badges, inline messages and icon buttons.
enum class Tone { neutral, info, success, warning, danger };

// The tone's colours, computed from the system colours on every call.
RGBAColor fill(Tone);
RGBAColor stroke(Tone);
RGBAColor foreground(Tone);

// What badges and messages draw in: the tone's colours, or for the info tone the reference colour
// (at 0.12 for the fill and 0.28 for the stroke) when there is one.
struct ToneColors {
    QColor foreground;
    QColor fill;
    QColor stroke;
};
ToneColors colors(Tone, const std::optional<QColor>& referenceInfoColor = std::nullopt);

}
