#include "app/ui/editor/inspector/LiquidStyleActionsMenu.h"

#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuSurface.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

namespace {

constexpr int shadowBlur = 18;
constexpr QPoint shadowOffset { 0, 10 };

// One entry: the symbol in an 18-wide frame, then its label, 10 in from either side and 7 from top and
// bottom; no highlight and no keys of its own.
class ActionsMenuEntry final : public QAbstractButton {
public:
    ActionsMenuEntry(const char* systemName, const std::string& label, const char* identifier, bool isDestructive, std::function<void()> action)
        : m_systemName(systemName)
        , m_isDestructive(isDestructive)
    {
        setObjectName(identifier);
        setText(QString::fromStdString(Localizer::shared().localizedString(label)));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        const qreal height = std::max<qreal>(QFontMetricsF(DS::Typography::captionLabel()).height(), QFontMetricsF(DS::Icon::control()).height());
        setFixedHeight(static_cast<int>(std::ceil(height + 14)));
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF content = QRectF(rect()).adjusted(10, 7, -10, -7);
        const QColor symbolColour = DS::Colors::resolved(m_isDestructive ? DS::Colors::System::red : DS::Colors::System::secondaryLabel);
        const QPixmap symbol = DS::Icon::symbol(m_systemName, DS::Icon::control(), symbolColour, devicePixelRatioF());
        const QSizeF side = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        painter.drawPixmap(QRectF(QPointF(content.left() + (18 - side.width()) / 2, content.center().y() - side.height() / 2), side), symbol,
            QRectF(symbol.rect()));
        painter.setFont(DS::Typography::captionLabel());
        painter.setPen(DS::Colors::resolved(m_isDestructive ? DS::Colors::System::red : DS::Colors::System::label));
        painter.drawText(content.adjusted(18 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    const char* m_systemName;
    bool m_isDestructive;
};

}

LiquidStyleActionsMenu::LiquidStyleActionsMenu(std::function<void()> onRename, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("stylePresetActionsMenu");
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    const QMargins margins = shadowMargins();
    column->setContentsMargins(margins.left(), margins.top() + 4, margins.right(), margins.bottom() + 4);
    column->setSpacing(0);
    column->addWidget(new ActionsMenuEntry("pencil", "Rename Style", "stylePresetAction_rename", false, std::move(onRename)));
    column->addWidget(new LiquidMenuDivider);
    column->addWidget(new ActionsMenuEntry("trash", "Delete Style", "stylePresetAction_delete", true, std::move(onDelete)));
    setFixedWidth(menuWidth + margins.left() + margins.right());
    adjustSize();

    m_effect = new DSPresentationEffect(*this);
    setGraphicsEffect(m_effect);
    const DSMovementTransition transition = dsMovementTransition(0.98, QPointF(1, 0));
    m_presence = new DSMovementAnimator(0, [this, transition](double presence) {
        m_effect->setPresentation({ .opacity = presence, .scale = 1 - (1 - transition.scale) * (1 - presence), .anchor = transition.anchor });
        if (m_dismissed && presence <= 0)
            deleteLater();
    }, this);
    m_presence->animateTo(1, DS::Motion::floatingReveal);
}

QMargins LiquidStyleActionsMenu::shadowMargins() const
{
    const int reach = DSShadowCache::margin(shadowBlur);
    return { reach, reach, reach, reach + shadowOffset.y() };
}

QRectF LiquidStyleActionsMenu::plateRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
}

void LiquidStyleActionsMenu::placeTopTrailing(QPoint corner)
{
    const QRectF plate = plateRect();
    move(corner - QPoint(static_cast<int>(plate.right()), static_cast<int>(plate.top())));
}

void LiquidStyleActionsMenu::dismiss()
{
    if (std::exchange(m_dismissed, true))
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_presence->animateTo(0, DS::Motion::floatingReveal);
    if (m_presence->value() <= 0)
        deleteLater();
}

double LiquidStyleActionsMenu::shownOpacity() const
{
    return m_presence->value();
}

void LiquidStyleActionsMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = plateRect();
    DSShadowCache::shared().draw(painter, plate, static_cast<int>(cornerRadius), shadowBlur, DS::Colors::withOpacity(DS::Glass::menuShadow, 0.72),
        shadowOffset);
    painter.fillPath(DSShapes::roundedRectangle(plate, cornerRadius), DS::Colors::toQColor(DS::Glass::menuBackground));
    DSShapes::strokeInside(painter, plate, cornerRadius, DS::Glass::menuOuterHairline, 1);
}

}
