#include "app/ui/editor/annotations/ScreenshotSplitToolButton.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>

namespace kestrovane {

ScreenshotSplitToolButton::ScreenshotSplitToolButton(Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_main = new ScreenshotSplitToolHalf(ScreenshotSplitToolHalf::Role::main, *this);
    m_menu = new ScreenshotSplitToolHalf(ScreenshotSplitToolHalf::Role::menu, *this);
    row->addWidget(m_main);
    row->addWidget(m_menu);
    setFixedSize(mainWidth + spacing + menuWidth, height);
    apply();
}

void ScreenshotSplitToolButton::setConfiguration(Configuration configuration)
{
    m_configuration = std::move(configuration);
    apply();
}

void ScreenshotSplitToolButton::apply()
{
    const auto& c = m_configuration;
    m_main->setObjectName(c.mainAccessibilityIdentifier);
    m_main->setAccessibleName(c.mainAccessibilityLabel);
    // Follows the selection, not the popover.
    m_main->setAccessibleDescription(localizedText(c.isSelected ? "Selected" : "Not selected"));
    m_menu->setObjectName(c.menuAccessibilityIdentifier);
    m_menu->setAccessibleName(c.menuAccessibilityLabel);
    m_menu->setAccessibleDescription(c.menuAccessibilityValue);
    m_main->tooltip().setText(c.mainTooltip);
    m_menu->tooltip().setText(c.menuTooltip);
    m_main->refresh();
    m_menu->refresh();
}

ScreenshotSplitToolHalf::ScreenshotSplitToolHalf(Role role, ScreenshotSplitToolButton& owner)
    : QAbstractButton(&owner)
    , m_role(role)
    , m_owner(owner)
{
    setFixedSize(role == Role::main ? ScreenshotSplitToolButton::mainWidth : ScreenshotSplitToolButton::menuWidth, ScreenshotSplitToolButton::height);
    setFocusPolicy(Qt::StrongFocus);
    const auto act = [this] {
        const auto& c = m_owner.configuration();
        if (const auto& action = m_role == Role::main ? c.onActivate : c.onToggleMenu)
            action();
    };
    connect(this, &QAbstractButton::clicked, this, act);
    m_hover = new DSHoverAnimation(*this, DS::Glass::Motion::hoverIn, DS::Glass::Motion::hoverOut, [this] {
        m_tooltip->setHovered(m_hover->isHovering());
        update();
    });
    m_turn = new DSMovementAnimator(owner.configuration().isPresented ? 180 : 0, [this](double) { update(); }, this);
    editorToolbarKeyboardFocus(*this, ScreenshotSplitToolButton::cornerRadius,
        { .onActivate = act, .onSpace = {}, .onFocusChange = {}, .spaceActivates = owner.configuration().spaceActivates });
    m_tooltip = editorToolbarTooltip(*this, std::nullopt);
}

bool ScreenshotSplitToolHalf::isFilled() const
{
    const auto& c = m_owner.configuration();
    return m_role == Role::main ? c.isSelected : c.isPresented;
}

bool ScreenshotSplitToolHalf::isHovering() const { return m_hover->isHovering(); }

double ScreenshotSplitToolHalf::hoverFillOpacity() const { return m_hover->amount(); }

// The hover fill takes the place of the selected or presented one as it comes in.
double ScreenshotSplitToolHalf::fillOpacity() const { return isFilled() ? 1 - m_hover->amount() : 0; }

double ScreenshotSplitToolHalf::chevronRotation() const { return m_turn->value(); }

QColor ScreenshotSplitToolHalf::glyphColor() const
{
    const auto& c = m_owner.configuration();
    if (m_role == Role::main)
        return DS::Colors::resolved(c.isSelected ? DS::Colors::System::label : DS::Colors::System::secondaryLabel);
    return DS::Colors::resolved(c.isPresented ? DS::Colors::System::label : DS::Colors::System::tertiaryLabel);
}

void ScreenshotSplitToolHalf::refresh()
{
    const bool presented = m_owner.configuration().isPresented;
    m_tooltip->setSuppressed(presented);
    if (m_role == Role::menu)
        m_turn->animateTo(presented ? 180 : 0, dsMovementAnimation(DS::Glass::Motion::hoverIn));
    update();
}

void ScreenshotSplitToolHalf::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    paintToolbarButtonPlates(painter, frame, ScreenshotSplitToolButton::cornerRadius, fillOpacity(), hoverFillOpacity());
    if (m_role == Role::main) {
        ScreenshotToolGlyph { m_owner.configuration().icon, glyphColor() }.paint(painter, frame, devicePixelRatioF());
        return;
    }
    const int pixels = QFontInfo(DS::Icon::chevron()).pixelSize();
    const QPixmap chevron = DSSymbol::pixmap("chevron.down", pixels, glyphColor(), devicePixelRatioF());
    const QSizeF size = QSizeF(chevron.size()) / chevron.devicePixelRatio();
    painter.translate(frame.center());
    painter.rotate(chevronRotation());
    painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), chevron);
}

}
