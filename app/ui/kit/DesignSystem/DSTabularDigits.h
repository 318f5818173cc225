#pragma once

#include <QPointF>
#include <QString>

class QFontMetricsF;
class QPainter;

// Text whose digits all take the widest digit's advance, so a changing number does not jiggle (the
// fonts' own tabular figures cannot be switched on here).
namespace kestrovane::DSTabularDigits {

qreal width(const QString&, const QFontMetricsF&);
// Draws the text from the baseline's start in the painter's font, which the metrics measure.
void draw(QPainter&, QPointF baseline, const QString&, const QFontMetricsF&);

}
