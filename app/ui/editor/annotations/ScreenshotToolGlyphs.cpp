#include "app/ui/editor/annotations/ScreenshotToolGlyphs.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSDiagnostics.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>

namespace kestrovane {

std::optional<double> ScreenshotToolGlyph::outlineRadius() const
{
    switch (icon.kind) {
    case ScreenshotToolIcon::Kind::system:
        return std::nullopt;
    case ScreenshotToolIcon::Kind::square:
        return squareRadius;
    case ScreenshotToolIcon::Kind::roundedSquare:
        return roundedSquareRadius;
    }
    return std::nullopt;
}

void ScreenshotToolGlyph::paint(QPainter& painter, const QRectF& frame, qreal devicePixelRatio) const
{
    const QRectF box(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    if (const auto radius = outlineRadius()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        DSShapes::strokeInside(painter, box, *radius, QBrush(color), strokeWidth);
        painter.restore();
        return;
    }
    if (!DSSymbol::isAvailable(icon.name)) {
        DSDiagnostics::reportOnce("A tool glyph names no symbol of the set; drawing nothing", "symbol", icon.name);
        return;
    }
    const int pixels = QFontInfo(DS::Icon::control()).pixelSize();
    const QPixmap symbol = DSSymbol::pixmap(icon.name, pixels, color, devicePixelRatio);
    const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2), symbol);
}

ScreenshotToolPickerIconButton::ScreenshotToolPickerIconButton(ScreenshotToolIcon icon, QString accessibilityLabel, QString accessibilityIdentifier,
    bool isSelected, std::optional<QString> tooltip, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_isSelected(isSelected)
    , m_action(std::move(action))
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(accessibilityIdentifier);
    setAccessibleName(accessibilityLabel);
    // The kit's buttons give assistive technology their value as the description.
    setAccessibleDescription(accessibilityValue());
    setToolTip(tooltip.value_or(QString()));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSHoverAnimation(*this, DS::Glass::Motion::hoverIn, DS::Glass::Motion::hoverOut, [this] { update(); });
    m_focus = dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] {
        if (m_action)
            m_action();
    });
}

void ScreenshotToolPickerIconButton::setSelected(bool selected)
{
    m_isSelected = selected;
    setAccessibleDescription(accessibilityValue());
    update();
}

bool ScreenshotToolPickerIconButton::isHovering() const { return m_hover->isHovering(); }

double ScreenshotToolPickerIconButton::hoverFillOpacity() const { return m_isSelected ? 0 : m_hover->amount(); }

QColor ScreenshotToolPickerIconButton::glyphColor() const
{
    return DS::Colors::resolved(m_isSelected ? DS::Colors::System::label : DS::Colors::System::secondaryLabel);
}

QString ScreenshotToolPickerIconButton::accessibilityValue() const { return localizedText(m_isSelected ? "Selected" : "Not selected"); }

void ScreenshotToolPickerIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    const auto plate = DSShapes::roundedRectangle(frame, cornerRadius);
    if (m_isSelected) {
        painter.fillPath(plate, DS::Colors::toQColor(DS::Glass::Surface::activeFill));
        DSShapes::strokeInside(painter, frame, cornerRadius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.62), 1.5);
    } else if (const double hover = hoverFillOpacity(); hover > 0) {
        painter.fillPath(plate, DS::Colors::withOpacity(DS::Colors::toQColor(DS::Glass::menuRowHover), hover));
    }
    ScreenshotToolGlyph { m_icon, glyphColor() }.paint(painter, frame, devicePixelRatioF());
}

}
