#pragma once

#include "app/ui/kit/DesignSystem/Components/ShortcutCardStyle.h"

#include <QSize>
#include <QString>

#include <vector>

class QPainter;
class QRectF;

// What a shortcut card shows of its shortcut: a row of key caps, or while recording the prompt in
// their place, in a frame of the style's least size.
namespace kestrovane::ShortcutKeyVisual {

// The one-character cap that stands for a key still to come.
QString placeholder();
// "Press a key here…", localized.
QString prompt();

// The caps' row or the prompt, at least the style's least width and height.
QSize size(const std::vector<QString>& keys, bool isRecording, const ShortcutCardMetrics&);
// The text a cap shows: the key as it is, shortened at its end to fit the widest cap (four squares);
// a cap is as wide as its text with a margin, never narrower than a square.
QString capText(const QString& key, const ShortcutCardMetrics&);
// The prompt centred in the bounds, or the caps at their trailing edge, centred across.
void paint(QPainter&, const QRectF& bounds, const std::vector<QString>& keys, bool isRecording, const ShortcutCardMetrics&);

}
