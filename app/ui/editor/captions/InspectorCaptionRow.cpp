#include "app/ui/editor/captions/InspectorCaptionRow.h"

#include "app/ui/editor/captions/CaptionIdentifiers.h"
#include "app/ui/editor/captions/InspectorCaptionActionItems.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSMenu.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace kestrovane {

namespace {

RGBAColor labelColor()
{
    return DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
}

}

double InspectorCaptionRow::fillFactor(bool selected, bool playing, bool hovered)
{
    if (selected)
        return 0.55;
    if (playing || hovered)
        return 0.45;
    return 0.28;
}

double InspectorCaptionRow::fillFactor(bool selected, bool playing, double hoverAmount)
{
    const double rest = fillFactor(selected, playing, false);
    return rest + (fillFactor(selected, playing, true) - rest) * hoverAmount;
}

InspectorCaptionRow::Border InspectorCaptionRow::border(bool selected, bool textFocused, bool busy)
{
    if (selected && !busy && textFocused)
        return { DS::Glass::Surface::activeBorder, 0.62, 1.5 };
    if (selected && !busy)
        return { labelColor(), 0.36, 1 };
    return { labelColor(), 0, 1 };
}

InspectorCaptionRow::InspectorCaptionRow(Fields fields, InspectorCaptionSegmentEditor::Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_actions(std::move(actions))
    , m_hover(new DSHoverAnimation(*this, DS::Glass::Motion::hoverIn, DS::Glass::Motion::hoverOut, [this] { update(); }))
{
    setProperty(coordinateSpaceName, true);
    setObjectName(captionIdentifier("inspectorCaptions_row_", m_fields.editor.captionID));
    auto editorActions = m_actions;
    editorActions.onTextFocusChange = [this](bool focused) {
        setTextFocused(focused);
        if (m_actions.onTextFocusChange)
            m_actions.onTextFocusChange(focused);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_editor = new InspectorCaptionSegmentEditor(m_fields.editor, std::move(editorActions));
    m_editor->setEnabled(!m_fields.isBusy);
    layout->addWidget(m_editor);
}

void InspectorCaptionRow::setFields(const Fields& fields)
{
    if (fields == m_fields)
        return;
    const Fields old = std::exchange(m_fields, fields);
    if (old.editor.isSelected && !m_fields.editor.isSelected)
        setTextFocused(false);
    if (!old.isBusy && m_fields.isBusy)
        setTextFocused(false);
    m_editor->setEnabled(!m_fields.isBusy);
    m_editor->setFields(m_fields.editor);
    update();
}

bool InspectorCaptionRow::isHovered() const
{
    return m_hover->isHovering();
}

double InspectorCaptionRow::hoverAmount() const
{
    return m_hover->amount();
}

void InspectorCaptionRow::followMotion(const MotionPreferences& motion)
{
    m_hover->followMotion(motion);
}

void InspectorCaptionRow::setTextFocused(bool focused)
{
    if (m_isTextFocused == focused)
        return;
    m_isTextFocused = focused;
    update();
}

void InspectorCaptionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& editor = m_fields.editor;
    QColor fill = DS::Colors::toQColor(labelColor());
    fill.setAlphaF(float(fill.alphaF() * fillOpacity * fillFactor(editor.isSelected, editor.isPlaying, m_hover->amount())));
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, fill);

    const auto stroke = border(editor.isSelected, m_isTextFocused, m_fields.isBusy);
    if (stroke.opacity <= 0)
        return;
    QColor line = DS::Colors::toQColor(stroke.color);
    line.setAlphaF(float(line.alphaF() * stroke.opacity));
    // Inside the edge: the stroke's outer side lies on the card's outline.
    const qreal inset = stroke.lineWidth / 2;
    painter.setPen(QPen(line, stroke.lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
}

void InspectorCaptionRow::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release, the click, comes back here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void InspectorCaptionRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (!m_fields.isBusy && m_actions.onRequestTextFocus)
        m_actions.onRequestTextFocus();
}

QMenu* InspectorCaptionRow::buildContextMenu()
{
    auto* menu = new DSMenu;
    if (m_actions.actions)
        InspectorCaptionActionItems::add(*menu, m_actions.actions());
    return menu;
}

void InspectorCaptionRow::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(buildContextMenu());
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
}

}
