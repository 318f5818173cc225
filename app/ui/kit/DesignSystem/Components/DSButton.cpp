#include "app/ui/kit/DesignSystem/Components/DSButton.h"

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

DSButtonLook lookOf(const DSButtonStyle& style, bool pressed)
{
    return std::visit([&](const auto& value) { return value.look(pressed); }, style);
}

bool isProminent(const DSButtonStyle& style)
{
    return std::holds_alternative<DSProminentButtonStyle>(style);
}

}

DSButton::DSButton(DSButtonStyle style, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
    , m_press(new DSMovementAnimator(0, [this](double) {
        updatePresentation();
        update();
    }, this))
    , m_presentation(new DSPresentationEffect(*this))
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(this, &QAbstractButton::pressed, this, [this] { followPressed(); });
    connect(this, &QAbstractButton::released, this, [this] { followPressed(); });
    m_focusVisibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { update(); });
    updateLabel();
    updatePresentation();
}

void DSButton::setButtonStyle(DSButtonStyle style)
{
    m_style = std::move(style);
    updateLabel();
    updatePresentation();
    updateGeometry();
    update();
}

void DSButton::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    delete layout();
    if (content) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(padding().toMargins());
        layout->setSpacing(0);
        layout->addWidget(content, 0, Qt::AlignCenter);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    updateLabel();
    updateGeometry();
    update();
}

void DSButton::setLabelColor(std::optional<QColor> color)
{
    m_labelColor = color;
    updateLabel();
    update();
}

void DSButton::setLabelWeight(std::optional<QFont::Weight> weight)
{
    m_labelWeight = weight;
    updateLabel();
    updateGeometry();
    update();
}

double DSButton::pressProgress() const
{
    return m_press->value();
}

DSButtonLook DSButton::currentLook() const
{
    return DSButtonLook::between(lookOf(m_style, false), lookOf(m_style, true), pressProgress());
}

bool DSButton::isFocusRingShown() const
{
    return hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

QColor DSButton::labelColor() const
{
    if (m_labelColor)
        return *m_labelColor;
    // A disabled button keeps its look: its colours are the active ones, drawn at 0.45.
    return isProminent(m_style) ? DSProminentButtonStyle::labelColor() : palette().color(QPalette::Active, QPalette::ButtonText);
}

QFont DSButton::labelFont() const
{
    QFont label = font();
    if (m_labelWeight)
        label.setWeight(*m_labelWeight);
    else if (isProminent(m_style))
        label.setWeight(DSProminentButtonStyle::labelWeight);
    return label;
}

QMarginsF DSButton::padding() const
{
    return std::visit([](const auto& style) { return style.labelPadding(); }, m_style);
}

QSizeF DSButton::labelSize(double scale) const
{
    if (m_content)
        return m_content->sizeHint();
    if (!icon().isNull())
        return iconSize();
    // The height stays the full font's, so a shrunk label never changes the button's height.
    const QFontMetricsF full(labelFont());
    // At its least, the font the fitting would draw with at no width at all.
    const QFontMetricsF shrunk(scale < 1 ? DSTextFit::fit(text(), labelFont(), 0, scale).font : labelFont());
    return { std::ceil(shrunk.horizontalAdvance(text())), std::ceil(full.height()) };
}

QSize DSButton::bodySize(double labelScale) const
{
    const QSizeF body = std::visit([&](const auto& style) { return style.bodySize(labelSize(labelScale)); }, m_style);
    return { static_cast<int>(std::ceil(body.width())), static_cast<int>(std::ceil(body.height())) };
}

QSize DSButton::sizeHint() const
{
    return bodySize(1);
}

QSize DSButton::minimumSizeHint() const
{
    return bodySize(m_minimumLabelScale);
}

void DSButton::setMinimumLabelScale(double scale)
{
    const double bounded = std::isfinite(scale) && scale > 0 ? std::min(scale, 1.0) : 1.0;
    if (bounded == m_minimumLabelScale)
        return;
    m_minimumLabelScale = bounded;
    updateGeometry();
    update();
}

DSTextFit::Fitted DSButton::shownLabel() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(padding());
    return DSTextFit::fit(text(), labelFont(), static_cast<int>(std::floor(inner.width())), m_minimumLabelScale);
}

void DSButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        updatePresentation();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        updateLabel();
        updateGeometry();
        break;
    default:
        break;
    }
    QAbstractButton::changeEvent(event);
}

void DSButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void DSButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void DSButton::followPressed()
{
    if (isDown() == m_shownDown)
        return;
    m_shownDown = isDown();
    m_press->animateTo(m_shownDown ? 1 : 0, DS::Motion::press);
}

void DSButton::updateLabel()
{
    // A content widget takes the label's colour and weight unless it set its own.
    if (!m_content)
        return;
    QPalette foreground = m_content->palette();
    for (const auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        foreground.setColor(role, labelColor());
    m_content->setPalette(foreground);
    m_content->setFont(labelFont());
}

void DSButton::updatePresentation()
{
    const DSButtonLook look = currentLook();
    m_presentation->setPresentation({ .opacity = isEnabled() ? 1 : DSButtonLook::disabledOpacity, .scale = look.scale });
    if (!look.shadow) {
        m_presentation->setBackdrop({}, {});
        return;
    }
    const std::array shadows { *look.shadow };
    m_presentation->setBackdrop([this](QPainter& painter, const QRectF&) { paintBody(painter, currentLook(), true); },
        DSCompositedLayers::reach(shadows, devicePixelRatioF()));
}

void DSButton::paintBody(QPainter& painter, const DSButtonLook& look, bool shadowsOnly) const
{
    std::vector<DSShadow> shadows;
    if (look.shadow)
        shadows.push_back(*look.shadow);
    // The press's frames are drawn once each; the two looks at rest and pressed are kept.
    const double progress = pressProgress();
    const std::optional<std::string> key = progress == 0 || progress == 1 ? std::optional(look.key()) : std::nullopt;
    DSCompositedLayers::shared().paint(painter, rect(), key, [&](QPainter& layers, const QRectF& bounds) { look.paintBody(layers, bounds); }, shadows,
        shadowsOnly ? DSCompositedLayers::Part::shadows : DSCompositedLayers::Part::layers);
}

void DSButton::paintEvent(QPaintEvent*)
{
    // A press set from code (setDown) shows too.
    followPressed();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DSButtonLook look = currentLook();
    paintBody(painter, look, false);
    if (isFocusRingShown())
        DSButtonLook::paintFocusRing(painter, rect(), look.cornerRadius);
    if (m_content)
        return;
    const QRectF inner = QRectF(rect()).marginsRemoved(padding());
    if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF());
        const QSizeF side = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        painter.drawPixmap(QRectF(inner.center() - QPointF(side.width() / 2, side.height() / 2), side).topLeft(), pixmap);
        return;
    }
    const auto fitted = shownLabel();
    painter.setFont(fitted.font);
    painter.setPen(labelColor());
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
}

}
