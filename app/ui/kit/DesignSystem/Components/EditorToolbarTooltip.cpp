#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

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

void EditorToolbarTooltipLabel::setText(const QString& text)
{
    m_text = text;
    const QFontMetricsF metrics(DS::Typography::caption());
    resize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * horizontalPadding)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
    update();
}

double EditorToolbarTooltipLabel::shownOpacity() const
{
    return m_presence->value();
}

// Fading is no movement: it runs under reduced motion too.
void EditorToolbarTooltipLabel::present(bool shown)
{
    m_presented = shown;
    if (shown) {
        show();
        raise();
    }
    m_presence->animateTo(shown ? 1 : 0, DS::Motion::quickFade);
}

void EditorToolbarTooltipLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence->value());
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(DSShapes::roundedRectangle(plate, radius), DS::Colors::toQColor(DS::Glass::bubbleFill));
    DSShapes::strokeInside(painter, plate, radius, DS::Glass::bubbleStroke, 1);
    painter.setFont(DS::Typography::caption());
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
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
    const int maximumX = std::max(0, window->width() - m_label->width());
    const int x = std::clamp(control.center().x() + 1 - m_label->width() / 2, 0, maximumX);
    int y = control.top() - static_cast<int>(gap) - m_label->height();
    if (y < 0)
        y = control.bottom() + 1 + static_cast<int>(gap);
    m_label->move(x, y);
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
