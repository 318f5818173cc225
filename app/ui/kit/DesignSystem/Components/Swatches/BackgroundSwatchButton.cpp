#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace kestrovane {

namespace {

// A tile read as a button by its label; a selectable kind also says whether it is selected.
class BackgroundSwatchAccessible final : public QAccessibleWidget {
public:
    explicit BackgroundSwatchAccessible(BackgroundSwatchButton& tile)
        : QAccessibleWidget(&tile, QAccessible::Button)
        , m_tile(tile)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_tile.reportsSelection()) {
            state.selectable = true;
            state.selected = m_tile.isSelected();
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value && m_tile.reportsSelection())
            return QString::fromStdString(Localizer::shared().localizedString(m_tile.isSelected() ? "Selected" : "Not selected"));
        return QAccessibleWidget::text(kind);
    }

    // Nothing inside a tile is read out on its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    BackgroundSwatchButton& m_tile;
};

}

BackgroundSwatchButton::BackgroundSwatchButton(std::function<void()> onTap, bool reportsSelection, QWidget* parent)
    : QAbstractButton(parent)
    , m_onTap(std::move(onTap))
    , m_reportsSelection(reportsSelection)
    , m_hover(new DSHoverAnimation(*this, [this] { lookChanged(); }))
    , m_press(new DSMovementAnimator(1, [this](double) { lookChanged(); }, this))
    , m_focus(dsKeyboardFocus(*this, SwatchCircleButtonStyle::cornerRadius, 0.62, 1.5, [this] { tap(); }))
{
    DSAccessible::installFactory();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(8, 8);
    connect(this, &QAbstractButton::clicked, this, [this] { tap(); });
    connect(this, &QAbstractButton::pressed, this, [this] { followPress(); });
    connect(this, &QAbstractButton::released, this, [this] { followPress(); });
}

void BackgroundSwatchButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    lookChanged();
}

void BackgroundSwatchButton::tap()
{
    // The action may give this tile a new action, or let it go: it runs from a copy.
    const auto action = m_onTap;
    if (action)
        action();
}

void BackgroundSwatchButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
}

void BackgroundSwatchButton::setOnLookChanged(std::function<void()> onLookChanged)
{
    m_onLookChanged = std::move(onLookChanged);
}

bool BackgroundSwatchButton::isHovering() const
{
    return m_hover->isHovering();
}

double BackgroundSwatchButton::hoverAmount() const
{
    return m_hover->amount();
}

double BackgroundSwatchButton::scale() const
{
    return m_press->value();
}

bool BackgroundSwatchButton::isFocusRingShown() const
{
    return m_focus->ringOpacity() > 0;
}

QAccessibleInterface* BackgroundSwatchButton::createAccessibleInterface()
{
    return new BackgroundSwatchAccessible(*this);
}

void BackgroundSwatchButton::lookChanged()
{
    update();
    if (m_onLookChanged)
        m_onLookChanged();
}

void BackgroundSwatchButton::followPress()
{
    const bool down = isDown();
    if (down == m_shownDown)
        return;
    m_shownDown = down;
    // Under reduced motion the tile keeps its size.
    m_press->animateTo(dsMovementScale(SwatchCircleButtonStyle::pressedScale, down, { 0.5, 0.5 }).scale, dsMovementAnimation(DS::Motion::press));
}

void BackgroundSwatchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    style().paint(painter, rect(), hoverAmount(), scale(), [this](QPainter& content, const QRectF& bounds) { paintContent(content, bounds); });
}

}
