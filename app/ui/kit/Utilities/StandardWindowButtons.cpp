#include "app/ui/kit/Utilities/StandardWindowButtons.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "platform/text/Localizer.h"

#include <QEvent>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr const char* groupName = "kestrovaneStandardWindowButtons";
// The round button inside the button's frame.
constexpr qreal diameter = 12;

struct Look {
    const char* objectName;
    const char* accessibleName;
    QColor fill;
};

Look look(StandardWindowButton::Kind kind)
{
    switch (kind) {
    case StandardWindowButton::Kind::close:
        return { "windowCloseButton", "Close", QColor(255, 95, 87) };
    case StandardWindowButton::Kind::minimize:
        return { "windowMinimizeButton", "Minimize", QColor(254, 188, 46) };
    case StandardWindowButton::Kind::zoom:
        return { "windowZoomButton", "Zoom", QColor(40, 200, 64) };
    }
    return {};
}

void act(StandardWindowButton::Kind kind, QWidget& window)
{
    switch (kind) {
    case StandardWindowButton::Kind::close:
        window.close();
        return;
    case StandardWindowButton::Kind::minimize:
        window.showMinimized();
        return;
    case StandardWindowButton::Kind::zoom:
        if (window.isMaximized())
            window.showNormal();
        else
            window.showMaximized();
        return;
    }
}

// The symbol inside the round button, in a dark ink: a cross, a bar, or a plus.
void drawSymbol(QPainter& painter, StandardWindowButton::Kind kind, const QRectF& circle)
{
    const qreal arm = circle.width() * 0.27;
    const QPointF centre = circle.center();
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.3, Qt::SolidLine, Qt::RoundCap));
    switch (kind) {
    case StandardWindowButton::Kind::close:
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
        return;
    case StandardWindowButton::Kind::zoom:
        painter.drawLine(centre + QPointF(0, -arm * 1.2), centre + QPointF(0, arm * 1.2));
        [[fallthrough]];
    case StandardWindowButton::Kind::minimize:
        painter.drawLine(centre + QPointF(-arm * 1.2, 0), centre + QPointF(arm * 1.2, 0));
        return;
    }
}

}

StandardWindowButton::StandardWindowButton(Kind kind, QWidget& window)
    : QAbstractButton(&window)
    , m_kind(kind)
{
    const Look button = look(kind);
    setObjectName(button.objectName);
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString(button.accessibleName)));
    // The window's own keys stay with its content.
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { act(m_kind, *this->window()); });
}

void StandardWindowButton::setAlpha(qreal alpha)
{
    m_alpha = alpha;
    update();
}

void StandardWindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_alpha);
    const QRectF circle(QPointF((width() - diameter) / 2, (height() - diameter) / 2), QSizeF(diameter, diameter));
    const bool windowActive = window()->isActiveWindow();
    const auto* group = StandardWindowButtons::find(*window());
    const bool hovered = group && group->isHovered();
    QColor fill = windowActive || hovered ? look(m_kind).fill : DS::Colors::resolved(DS::Colors::System::tertiaryLabel, 0.6);
    if (isDown())
        fill = fill.darker(135);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    painter.setBrush(fill);
    painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    if (hovered && isEnabled())
        drawSymbol(painter, m_kind, circle);
}

StandardWindowButtons::StandardWindowButtons(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(groupName);
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        auto* button = new StandardWindowButton(kinds[index], window);
        button->installEventFilter(this);
        m_buttons[index] = button;
    }
    window.installEventFilter(this);
}

StandardWindowButtons* StandardWindowButtons::find(const QWidget& window)
{
    return window.findChild<StandardWindowButtons*>(groupName, Qt::FindDirectChildrenOnly);
}

StandardWindowButtons& StandardWindowButtons::of(QWidget& window)
{
    if (auto* buttons = find(window))
        return *buttons;
    return *new StandardWindowButtons(window);
}

StandardWindowButton* StandardWindowButtons::button(Kind kind) const
{
    return m_buttons[static_cast<std::size_t>(kind)].data();
}

bool StandardWindowButtons::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    const bool hoverChange = (type == QEvent::Enter || type == QEvent::Leave) && watched != &m_window;
    const bool activationChange = (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) && watched == &m_window;
    if (hoverChange)
        m_isHovered = type == QEvent::Enter;
    if (hoverChange || activationChange) {
        for (const auto& button : m_buttons) {
            if (button)
                button->update();
        }
    }
    return false;
}

}
