#include "app/ui/editor/inspector/LiquidSavedStyleMenuRow.h"

#include "app/ui/editor/inspector/LiquidStyleActionsMenu.h"
#include "app/ui/editor/inspector/LiquidStyleInlineActionButton.h"
#include "app/ui/editor/inspector/LiquidStyleMenuRow.h"

#include <QEvent>

namespace kestrovane {

LiquidSavedStyleMenuRow::LiquidSavedStyleMenuRow(const QString& label, CanvasPolishThumbnail thumbnail, bool isSelected,
    const QString& accessibilityIdentifier, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_content = new LiquidStyleMenuRow(label, std::nullopt, std::move(thumbnail), isSelected, true, accessibilityIdentifier, this);
    m_content->setOnTap([this] {
        if (m_actions.onTap)
            m_actions.onTap();
    });
    m_content->setOnActiveChange([this] { follow(); });
    setFixedHeight(m_content->height());
    m_actionsButton = new LiquidStyleInlineActionButton("ellipsis", "Style Actions", accessibilityIdentifier + "_actions", false, [this] {
        if (m_actions.onToggleActions)
            m_actions.onToggleActions();
    }, this);
    follow();
}

LiquidSavedStyleMenuRow::~LiquidSavedStyleMenuRow()
{
    if (m_actionsMenu)
        m_actionsMenu->dismiss();
}

void LiquidSavedStyleMenuRow::setHovered(bool hovered)
{
    m_content->setHovered(hovered);
    follow();
}

void LiquidSavedStyleMenuRow::setActionMenuOpen(bool open)
{
    if (open == m_actionMenuOpen)
        return;
    m_actionMenuOpen = open;
    m_content->setHeldActive(open);
    m_actionsButton->setSelected(open);
    if (open && parentWidget()) {
        m_actionsMenu = new LiquidStyleActionsMenu(
            [this] {
                if (m_actions.onDismissActions)
                    m_actions.onDismissActions();
                if (m_actions.onRename)
                    m_actions.onRename();
            },
            [this] {
                if (m_actions.onDismissActions)
                    m_actions.onDismissActions();
                if (m_actions.onDelete)
                    m_actions.onDelete();
            },
            parentWidget());
        placeActionsMenu();
        m_actionsMenu->show();
        m_actionsMenu->raise();
    } else if (!open && m_actionsMenu) {
        m_actionsMenu->dismiss();
        m_actionsMenu = nullptr;
    }
    follow();
}

double LiquidSavedStyleMenuRow::actionsOpacity() const
{
    return m_content->isHovered() || m_content->isFocusVisible() || m_actionMenuOpen ? 1 : restingActionsOpacity;
}

void LiquidSavedStyleMenuRow::follow()
{
    m_actionsButton->setBaseOpacity(actionsOpacity());
}

void LiquidSavedStyleMenuRow::placeActionsMenu()
{
    if (!m_actionsMenu || !parentWidget())
        return;
    m_actionsMenu->placeTopTrailing(mapTo(parentWidget(), QPoint(width() - actionsMenuInset.x(), actionsMenuInset.y())));
}

void LiquidSavedStyleMenuRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect());
    // 18 in from the content's trailing edge, over the clear square kept before the checkmark.
    const int contentRight = width() - static_cast<int>(LiquidStyleRowButton::horizontalPadding);
    m_actionsButton->move(contentRight - actionsTrailingPadding - m_actionsButton->width(), (height() - m_actionsButton->height()) / 2);
    m_actionsButton->raise();
    placeActionsMenu();
}

// The whole row, its actions button included, is where the pointer counts as over it.
void LiquidSavedStyleMenuRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_actions.onHover)
        m_actions.onHover(true);
}

void LiquidSavedStyleMenuRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_actions.onHover)
        m_actions.onHover(false);
}

void LiquidSavedStyleMenuRow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeActionsMenu();
}

}
