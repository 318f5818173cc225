#include "app/ui/editor/EditorStylePresetOverlay.h"

#include "app/ui/editor/LiquidStyleMenu.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

namespace kestrovane {

EditorStylePresetOverlay::EditorStylePresetOverlay(QWidget& root, QWidget& anchor, LiquidStyleMenu* menu, std::function<void()> onDismiss)
    : QWidget(&root)
    , m_anchor(&anchor)
    , m_onDismiss(std::move(onDismiss))
    , m_menu(menu)
{
    setObjectName("editorStylePresetOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    m_menu->setParent(this);
    m_effect = new DSPresentationEffect(*this);
    setGraphicsEffect(m_effect);
    m_presence = new DSMovementAnimator(0, [this](double opacity) {
        m_effect->setPresentation({ .opacity = opacity });
        if (m_dismissed && opacity <= 0)
            deleteLater();
    }, this);
    setGeometry(root.rect());
    root.installEventFilter(this);
    for (QWidget* ancestor = anchor.parentWidget(); ancestor && ancestor != &root; ancestor = ancestor->parentWidget())
        ancestor->installEventFilter(this);
    anchor.installEventFilter(this);
    m_menu->installEventFilter(this);
    reposition();
    show();
    m_menu->show();
    raise();
    m_menu->setFocus(Qt::OtherFocusReason);
    m_presence->animateTo(1, DS::Glass::Motion::dissolve);
}

int EditorStylePresetOverlay::menuX(int anchorMinX, int rootWidth)
{
    return std::min(std::max(anchorMinX, 0), std::max(rootWidth - LiquidStyleMenu::menuWidth - trailingMargin, 0));
}

double EditorStylePresetOverlay::shownOpacity() const
{
    return m_presence->value();
}

void EditorStylePresetOverlay::dismiss()
{
    if (std::exchange(m_dismissed, true))
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_menu->setEnabled(false);
    m_presence->animateTo(0, DS::Glass::Motion::dissolve);
    if (m_presence->value() <= 0)
        deleteLater();
}

void EditorStylePresetOverlay::reposition()
{
    if (!m_anchor || !parentWidget())
        return;
    const QRect anchor(m_anchor->mapTo(parentWidget(), QPoint()), m_anchor->size());
    const QPointF plateTopLeft(menuX(anchor.left(), parentWidget()->width()), anchor.top() + anchor.height() + gap);
    m_menu->move((plateTopLeft - m_menu->surfaceRect().topLeft()).toPoint());
}

bool EditorStylePresetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget())
        setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        reposition();
    return false;
}

void EditorStylePresetOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dismissed && m_onDismiss)
        m_onDismiss();
}

}
