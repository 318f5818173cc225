#include "app/ui/editor/inspector/InspectorStylePresetPicker.h"

#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

constexpr int chevronSide = 12;

}

CanvasPolishThumbnail builtInStyleThumbnail(const EditorLook& look, CanvasPolishPreset preset)
{
    if (preset == CanvasPolishPreset::original)
        return { CanvasPolishBackground::Solid { { 0, 0, 0, 0 } } };
    return { look.polishRecipe(preset).background };
}

InspectorStylePresetPicker::Shown InspectorStylePresetPicker::shown(const std::optional<StylePresetSelection>& selection,
    const std::vector<UserStylePreset>& savedPresets, const StylePresetSnapshot& current, const BuiltInStyleThumbnail& builtInThumbnail)
{
    if (selection) {
        if (const auto* builtIn = std::get_if<StylePresetSelection::BuiltIn>(&selection->value))
            return { displayName(builtIn->preset), builtInThumbnail ? builtInThumbnail(builtIn->preset) : CanvasPolishThumbnail {} };
        const auto& id = std::get<StylePresetSelection::Saved>(selection->value).id;
        for (const auto& preset : savedPresets) {
            if (preset.id == id)
                return { preset.name, { preset.snapshot.thumbnailBackground() } };
        }
    }
    return { Localizer::shared().localizedString("Custom"), { current.thumbnailBackground() } };
}

InspectorStylePresetPicker::InspectorStylePresetPicker(Inputs inputs, QWidget* parent)
    : QAbstractButton(parent)
    , m_inputs(std::move(inputs))
{
    DSAccessible::installFactory();
    setObjectName("stylePreset_current");
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hover = new DSHoverAnimation(*this, [this] { update(); });
    m_chevron = new DSMovementAnimator(0, [this](double) { update(); }, this);
    new LiquidPressable(*this, { .scale = 0.99 });
    dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { click(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.showMenu.set)
            m_inputs.showMenu.set(!isMenuShown());
        refresh();
    });
    if (m_inputs.changed)
        m_changes = m_inputs.changed->connect([this] { refresh(); });
    refresh();
    m_chevron->animateTo(isMenuShown() ? 1 : 0, std::nullopt);
}

InspectorStylePresetPicker::~InspectorStylePresetPicker()
{
    m_changes.disconnect();
    if (m_inputs.publishAnchor)
        m_inputs.publishAnchor(this, false);
}

bool InspectorStylePresetPicker::isMenuShown() const
{
    return m_inputs.showMenu.get && m_inputs.showMenu.get();
}

bool InspectorStylePresetPicker::isHovering() const
{
    return m_hover->isHovering();
}

void InspectorStylePresetPicker::refresh()
{
    m_shown = shown(m_inputs.selection.get ? m_inputs.selection.get() : std::nullopt,
        m_inputs.savedPresets ? m_inputs.savedPresets() : std::vector<UserStylePreset> {},
        m_inputs.currentSnapshot ? m_inputs.currentSnapshot() : StylePresetSnapshot {}, m_inputs.builtInThumbnail);
    m_fitted.reset();
    m_chevron->animateTo(isMenuShown() ? 1 : 0, DS::Glass::Motion::hover);
    update();
}

QRectF InspectorStylePresetPicker::labelRect() const
{
    const QRectF content = QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const qreal left = content.left() + LiquidStyleThumb::frameSize.width() + spacing;
    const qreal right = content.right() - chevronSide - spacing;
    return { QPointF(left, content.top()), QPointF(std::max(left, right), content.bottom()) };
}

const DSTextFit::Fitted& InspectorStylePresetPicker::fittedLabel() const
{
    const int room = static_cast<int>(labelRect().width());
    if (!m_fitted || m_fittedRoom != room) {
        m_fitted = DSTextFit::fit(QString::fromStdString(m_shown.label), DS::Typography::label(), room, minimumLabelScale);
        m_fittedRoom = room;
    }
    return *m_fitted;
}

QString InspectorStylePresetPicker::shownLabel() const
{
    return fittedLabel().text;
}

QFont InspectorStylePresetPicker::shownLabelFont() const
{
    return fittedLabel().font;
}

double InspectorStylePresetPicker::labelRoom() const
{
    return labelRect().width();
}

double InspectorStylePresetPicker::chevronTurn() const
{
    return m_chevron->value();
}

QSize InspectorStylePresetPicker::sizeHint() const
{
    const qreal content = std::max<qreal>(LiquidStyleThumb::frameSize.height(), QFontMetricsF(DS::Typography::label()).height());
    return { 240, static_cast<int>(std::ceil(content + 2 * verticalPadding)) };
}

void InspectorStylePresetPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    LiquidCardBackground { cornerRadius, isHovering() || isMenuShown(), false }.paint(painter, bounds);
    const QRectF content = bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRectF thumb(QPointF(content.left(), content.center().y() - LiquidStyleThumb::frameSize.height() / 2), LiquidStyleThumb::frameSize);
    LiquidStyleThumb::paint(painter, thumb, m_shown.thumbnail);

    const DSTextFit::Fitted& fitted = fittedLabel();
    painter.setFont(fitted.font);
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted.text);

    const QPixmap chevron = DS::Icon::symbol("chevron.down", DS::Icon::chevron(), DS::Colors::resolved(DS::Colors::System::tertiaryLabel),
        devicePixelRatioF());
    const QSizeF side = QSizeF(chevron.size()) / chevron.devicePixelRatio();
    const QPointF centre(content.right() - chevronSide / 2.0, content.center().y());
    painter.save();
    painter.translate(centre);
    painter.rotate(180 * m_chevron->value());
    painter.drawPixmap(QRectF(QPointF(-side.width() / 2, -side.height() / 2), side), chevron, QRectF(chevron.rect()));
    painter.restore();
}

void InspectorStylePresetPicker::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    if (m_inputs.publishAnchor)
        m_inputs.publishAnchor(this, true);
}

void InspectorStylePresetPicker::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    if (m_inputs.publishAnchor)
        m_inputs.publishAnchor(this, false);
}

QAccessibleInterface* InspectorStylePresetPicker::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return QString::fromStdString(m_shown.label); }, {}, {} }, [this] { click(); });
}

}
