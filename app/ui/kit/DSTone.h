#pragma once

#include <QColor>

#include <optional>

namespace kestrovane::DS {

// The tone of badges, inline messages and icon buttons.
enum class Tone { neutral, info, success, warning, danger };

// The tone's colours, resolved for the dark appearance on every call.
QColor fill(Tone);
QColor stroke(Tone);
QColor foreground(Tone);

// What badges and messages draw in: the tone's colours, or for the info tone the reference colour
// (at 0.12 for the fill and 0.28 for the stroke) when there is one.
struct ToneColors {
    QColor foreground;
    QColor fill;
    QColor stroke;
};
ToneColors colors(Tone, const std::optional<QColor>& referenceInfoColor = std::nullopt);

}
