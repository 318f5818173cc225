#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"

#include "app/ui/kit/DesignSystem/DSTextFit.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrovane {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The lines the text takes at the width; a paragraph break is a space here, as the label is for names.
int lineCount(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A cut never falls between the halves of a surrogate pair.
qsizetype safeCut(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

QString shortened(const QString& text, qsizetype kept, Qt::TextElideMode mode)
{
    switch (mode) {
    case Qt::ElideLeft:
        return ellipsis + text.right(text.size() - safeCut(text, text.size() - kept));
    case Qt::ElideRight:
        return text.left(safeCut(text, kept)) + ellipsis;
    case Qt::ElideMiddle:
    case Qt::ElideNone:
        break;
    }
    const qsizetype head = safeCut(text, kept - kept / 2);
    const qsizetype tail = text.size() - safeCut(text, text.size() - kept / 2);
    return text.left(head) + ellipsis + text.right(tail);
}

}

DSTruncatedLabel::DSTruncatedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines, Qt::TextElideMode mode,
    QWidget* parent)
    : QWidget(parent)
    , m_text(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
    , m_color(color)
    , m_maxLines(std::max(1, maxLines))
    , m_mode(mode)
{
    setFont(font);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString DSTruncatedLabel::fitted(const QString& text, const QFont& font, int width, int maxLines, Qt::TextElideMode mode)
{
    if (lineCount(text, font, width) <= maxLines || mode == Qt::ElideNone)
        return text;
    if (maxLines == 1)
        return QFontMetrics(font).elidedText(text, mode, width);
    qsizetype fits = 0;
    qsizetype tooMany = text.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = (fits + tooMany) / 2;
        if (lineCount(shortened(text, kept, mode), font, width) <= maxLines)
            fits = kept;
        else
            tooMany = kept;
    }
    return shortened(text, fits, mode);
}

void DSTruncatedLabel::setMinimumScaleFactor(double factor)
{
    m_minimumScaleFactor = factor > 0 && factor < 1 ? factor : 1;
    updateGeometry();
    update();
}

QFont DSTruncatedLabel::fontAt(int width) const
{
    if (m_minimumScaleFactor >= 1 || lineCount(m_text, font(), width) <= m_maxLines)
        return font();
    return DSTextFit::scaled(font(), m_minimumScaleFactor);
}

QFont DSTruncatedLabel::shownFont() const
{
    return fontAt(width());
}

QString DSTruncatedLabel::shownText() const
{
    return fitted(m_text, shownFont(), width(), m_maxLines, m_mode);
}

QSize DSTruncatedLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(m_text) + 1;
    return { natural, heightForWidth(natural) };
}

QSize DSTruncatedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(ellipsis) * 3, metrics.height() };
}

int DSTruncatedLabel::heightForWidth(int width) const
{
    const QFont shown = fontAt(width);
    const int lines = std::min(m_maxLines, lineCount(m_text, shown, width));
    return QFontMetrics(shown).lineSpacing() * std::max(1, lines);
}

void DSTruncatedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    QTextLayout layout(shownText(), shownFont());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

}
