#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

EditorToolbarTooltipLabel::EditorToolbarTooltipLabel(QWidget& window)
    : QWidget(&window)
{
    setObjectName("editorToolbarTooltip");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_presence = new DSMovementAnimator(0, [this](double opacity) {
        // Gone once it has faded out; never hidden on the way in.
        if (!m_presented && opacity <= 0)
            hide();
        update();
    }, this);
    hide();
}

namespace {

const LiquidFloatingBarBackground& tooltipBubbleBackground()
{
    static const LiquidFloatingBarBackground background { .radius = EditorToolbarTooltipLabel::radius };
    return background;
}

QMargins tooltipShadowMargins()
{
    const QMarginsF reach = tooltipBubbleBackground().shadowReach();
    return { static_cast<int>(std::ceil(reach.left())), static_cast<int>(std::ceil(reach.top())), static_cast<int>(std::ceil(reach.right())),
        static_cast<int>(std::ceil(reach.bottom())) };
}

}

void EditorToolbarTooltipLabel::setText(const QString& text)
{
    m_text = text;
    const QFontMetricsF metrics(DS::Typography::caption());
    const QSize bubble(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * horizontalPadding)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
    resize(bubble.grownBy(tooltipShadowMargins()));
    update();
}

QRect EditorToolbarTooltipLabel::bubbleRect() const
{
    return rect().marginsRemoved(tooltipShadowMargins());
}

double EditorToolbarTooltipLabel::shownOpacity() const
{
    return m_presence->value();
}

// In with the selection motion, out with the quick fade. The growth is movement, so with reduced motion
// the bubble only fades.
void EditorToolbarTooltipLabel::present(bool shown)
{
    m_presented = shown;
    if (shown) {
        show();
        raise();
    }
    m_presence->animateTo(shown ? 1 : 0, shown ? DS::Motion::selection : DS::Motion::quickFade);
}

void EditorToolbarTooltipLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double progress = m_presence->value();
    painter.setOpacity(progress);
    const QRectF bubble = bubbleRect();
    if (!MotionPreferences::shared().reduceMotion()) {
        const double scale = enteringScale + (1 - enteringScale) * progress;
        const QPointF anchor(bubble.center().x(), bubble.bottom());
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
    }
    tooltipBubbleBackground().paint(painter, bubble);
    painter.setFont(DS::Typography::caption());
    painter.setPen(DS::Colors::toQColor(DS::Colors::white(0.96 * 0.88)));
    painter.drawText(bubble, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

EditorToolbarTooltip::EditorToolbarTooltip(QWidget& control, std::optional<std::string> text, LiquidControlServices services)
    : QObject(&control)
    , m_control(control)
    , m_text(std::move(text))
    , m_timing(control, m_text.has_value() && !m_text->empty(), services.executorOrShared(), [this](bool shows) { showsChanged(shows); })
{
}

EditorToolbarTooltip::~EditorToolbarTooltip()
{
    m_timing.hide();
    delete m_label.data();
}

void EditorToolbarTooltip::setText(std::optional<std::string> text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    m_timing.setHasText(m_text.has_value() && !m_text->empty());
    if (m_label && m_text) {
        m_label->setText(QString::fromStdString(*m_text));
        placeLabel();
    }
}

void EditorToolbarTooltip::showsChanged(bool shows)
{
    if (shows && !m_label) {
        QWidget* window = m_control.window();
        m_label = new EditorToolbarTooltipLabel(*window);
        // The label lies in the window, so a move of any widget between it and the control moves it.
        for (QWidget* ancestor = m_control.parentWidget(); ancestor && ancestor != window; ancestor = ancestor->parentWidget())
            ancestor->installEventFilter(this);
        m_control.installEventFilter(this);
    }
    if (!m_label)
        return;
    if (shows) {
        m_label->setText(QString::fromStdString(m_text.value_or("")));
        placeLabel();
    }
    m_label->present(shows);
}

void EditorToolbarTooltip::placeLabel()
{
    if (!m_label)
        return;
    QWidget* window = m_label->parentWidget();
    const QRect control(m_control.mapTo(window, QPoint(0, 0)), m_control.size());
    const QRect bubble = m_label->bubbleRect();
    const int maximumX = std::max(0, window->width() - bubble.width());
    const int x = std::clamp(control.center().x() + 1 - bubble.width() / 2, 0, maximumX);
    int y = control.top() - rise;
    if (y < 0)
        y = control.bottom() + 1 + static_cast<int>(gap);
    // Placed by its bubble; the shadow around it may reach past the window's edge.
    m_label->move(x - bubble.left(), y - bubble.top());
}

bool EditorToolbarTooltip::eventFilter(QObject*, QEvent* event)
{
    if (m_timing.showsTooltip() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeLabel();
    return false;
}

EditorToolbarTooltip* editorToolbarTooltip(QWidget& control, std::optional<std::string> text, LiquidControlServices services)
{
    return new EditorToolbarTooltip(control, std::move(text), services);
}

}
