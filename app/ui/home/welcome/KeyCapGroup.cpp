#include "app/ui/home/welcome/KeyCapGroup.h"

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrovane {

namespace {

QString promptText()
{
    return localizedText("Press keys…");
}

}

KeyCapGroup::KeyCapGroup(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KeyCapGroup::glyphFont()
{
    QFont font = DS::Typography::welcomeKeyGlyph();
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QString KeyCapGroup::text() const
{
    if (showsPrompt())
        return promptText();
    // Read out as the desktop writes a combination: "Ctrl+Shift+4".
    QStringList keys;
    for (const auto& key : m_keys)
        keys << QString::fromStdString(key);
    return keys.join('+');
}

void KeyCapGroup::setKeys(std::vector<std::string> keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    updateGeometry();
    update();
}

void KeyCapGroup::setListening(bool listening)
{
    if (listening == m_listening)
        return;
    m_listening = listening;
    updateGeometry();
    update();
}

void KeyCapGroup::setPromptOpacity(double opacity)
{
    if (opacity == m_promptOpacity)
        return;
    m_promptOpacity = opacity;
    if (showsPrompt())
        update();
}

QSizeF KeyCapGroup::glyphsSize() const
{
    if (showsPrompt()) {
        const QFontMetricsF metrics(DS::Typography::welcomeBodyEmphasized());
        return { metrics.horizontalAdvance(promptText()), metrics.height() };
    }
    const QFontMetricsF metrics(glyphFont());
    return { m_keys.empty() ? 0.0 : metrics.horizontalAdvance(text()), m_keys.empty() ? 0.0 : metrics.height() };
}

QSize KeyCapGroup::sizeHint() const
{
    const QSizeF glyphs = glyphsSize();
    if (!m_listening)
        return { static_cast<int>(std::ceil(glyphs.width())), static_cast<int>(std::ceil(glyphs.height())) };
    return { std::max(chipMinimumWidth, static_cast<int>(std::ceil(glyphs.width() + 2 * chipSidePadding))),
        std::max(chipMinimumHeight, static_cast<int>(std::ceil(glyphs.height()))) };
}

void KeyCapGroup::paintGlyphs(QPainter& painter, const QRectF& bounds) const
{
    const QFont font = glyphFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    // The keys as the desktop writes the combination, joined by "+".
    const QString combination = text();
    painter.drawText(QRectF(bounds.left(), bounds.top(), metrics.horizontalAdvance(combination) + 1, bounds.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, combination);
}

void KeyCapGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QColor brand = DS::Colors::toQColor(DS::Colors::brandGlow());
    if (m_listening) {
        painter.fillPath(DSShapes::roundedRectangle(bounds, chipCornerRadius), DS::Colors::withOpacity(brand, chipFillOpacity));
        DSShapes::strokeInsideDashed(painter, bounds, chipCornerRadius, DS::Colors::withOpacity(DS::Colors::brandGlow(), chipStrokeOpacity),
            chipStrokeWidth, { dash, dashGap });
    }
    const QSizeF glyphs = glyphsSize();
    const QRectF centred(bounds.center().x() - glyphs.width() / 2, bounds.center().y() - glyphs.height() / 2, glyphs.width(), glyphs.height());
    if (showsPrompt()) {
        painter.setOpacity(m_promptOpacity);
        painter.setFont(DS::Typography::welcomeBodyEmphasized());
        painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, promptText());
        return;
    }
    if (!m_listening) {
        paintGlyphs(painter, centred);
        return;
    }
    // The held keys glow; each combination's picture and glow are made once.
    std::string key = "keyCaps";
    for (const auto& cap : m_keys)
        key += "\x1f" + cap;
    const std::array glow { DSShadow { DS::Colors::withOpacity(DS::Colors::brandShadow(), glowOpacity), glowRadius, {} } };
    DSCompositedLayers::shared().paint(painter, centred, key, [this](QPainter& layers, const QRectF& area) { paintGlyphs(layers, area); }, glow);
}

}
