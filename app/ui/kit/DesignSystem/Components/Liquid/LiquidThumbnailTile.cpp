#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThumbnailTile.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A tile for assistive technology: a button with the caller's name and help, whose value says whether
// its choice is the current one.
class LiquidThumbnailTileAccessible final : public QAccessibleWidget {
public:
    explicit LiquidThumbnailTileAccessible(LiquidThumbnailTile& tile)
        : QAccessibleWidget(&tile, QAccessible::Button)
        , m_tile(tile)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return m_tile.accessibilityValue();
        if (kind == QAccessible::Description)
            return m_tile.accessibleDescription();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = m_tile.isActive();
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            m_tile.click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LiquidThumbnailTile& m_tile;
};

}

LiquidThumbnailTile::LiquidThumbnailTile(double radius, bool isActive, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_radius(radius)
    , m_isActive(isActive)
    , m_onTap(std::move(onTap))
    , m_hover(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_focus = dsKeyboardFocus(*this, radius, 0.62, 1.5, [this] { tap(); });
    m_focus->setRingInsets({ margin, margin, margin, margin });
    new LiquidPressable(*this, LiquidPressableStyle { .scale = pressedScale });
    connect(this, &QAbstractButton::clicked, this, [this] { tap(); });
}

void LiquidThumbnailTile::tap()
{
    if (m_onTap)
        m_onTap();
}

void LiquidThumbnailTile::setActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    update();
}

void LiquidThumbnailTile::setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

double LiquidThumbnailTile::hoverAmount() const { return m_hover->value(); }

void LiquidThumbnailTile::setHelpText(const QString& text)
{
    setAccessibleDescription(text);
    // A tooltip that looks like markup would be read as rich text; escaped, it shows as typed.
    setToolTip(text.toHtmlEscaped());
}

QString LiquidThumbnailTile::accessibilityValue() const
{
    return QString::fromStdString(Localizer::shared().localizedString(m_isActive ? "Selected" : "Not selected"));
}

QRectF LiquidThumbnailTile::cardRect() const
{
    const QRectF inside = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const double side = std::max(0.0, std::min(inside.width(), inside.height()));
    return { inside.center().x() - side / 2, inside.center().y() - side / 2, side, side };
}

QSize LiquidThumbnailTile::sizeHint() const { return { 56 + 2 * margin, 56 + 2 * margin }; }

QAccessibleInterface* LiquidThumbnailTile::createAccessibleInterface() { return new LiquidThumbnailTileAccessible(*this); }

bool LiquidThumbnailTile::hitButton(const QPoint& point) const { return cardRect().contains(point); }

void LiquidThumbnailTile::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover->animateTo(hovered ? 1 : 0, dsHoverAnimation(hovered));
    update();
}

void LiquidThumbnailTile::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void LiquidThumbnailTile::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// The press of Space and Return acted already (the focus ring's keys); their release is ours too.
void LiquidThumbnailTile::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void LiquidThumbnailTile::paintEvent(QPaintEvent*)
{
    const QRectF card = cardRect();
    if (card.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LiquidCardBackground background { m_radius, m_hovered, m_isActive };
    if (const double hover = std::clamp(m_hover->value(), 0.0, 1.0); hover > 0) {
        // The card casts it, as faint as the glass; one cached shadow, faded as the hover comes and goes.
        painter.setOpacity(hover);
        background.paintCastShadow(painter, card, { DS::Colors::black(hoverShadowOpacity), hoverShadowRadius, hoverShadowOffset });
        painter.setOpacity(1);
    }
    background.paint(painter, card);
    paintPicture(painter, card);
}

}
