#include "app/ui/editor/EditorAspectPresetOverlay.h"

#include "app/ui/editor/EditorHeaderAspectMenu.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace kestrovane {

EditorAspectPresetOverlay::EditorAspectPresetOverlay(
    QWidget& root, QWidget& anchor, ExportPreset selection, std::function<void(ExportPreset)> onSelect, std::function<void()> onDismiss)
    : QWidget(&root)
    , m_anchor(&anchor)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName("editorAspectPresetOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    m_menu = new EditorHeaderAspectMenu(selection, std::move(onSelect), this);
    m_effect = new DSPresentationEffect(*this);
    setGraphicsEffect(m_effect);
    // A fade is no movement: it runs under reduced motion too.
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
    reposition();
    show();
    raise();
    m_presence->animateTo(1, DS::Motion::quickFade);
}

double EditorAspectPresetOverlay::shownOpacity() const
{
    return m_presence->value();
}

void EditorAspectPresetOverlay::dismiss()
{
    if (std::exchange(m_dismissed, true))
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_menu->setEnabled(false);
    m_presence->animateTo(0, DS::Motion::quickFade);
    if (m_presence->value() <= 0)
        deleteLater();
}

void EditorAspectPresetOverlay::reposition()
{
    if (!m_anchor || !parentWidget())
        return;
    const QPoint anchorCorner = m_anchor->mapTo(parentWidget(), QPoint(m_anchor->width(), m_anchor->height()));
    const QRectF plate = m_menu->surfaceRect();
    const QPointF plateTopLeft(anchorCorner.x() - EditorHeaderAspectMenu::menuWidth, anchorCorner.y() + gap);
    m_menu->move((plateTopLeft - plate.topLeft()).toPoint());
}

bool EditorAspectPresetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget())
        setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        reposition();
    return false;
}

// A press anywhere but on the menu is a click on the backdrop.
void EditorAspectPresetOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dismissed && m_onDismiss)
        m_onDismiss();
}

}
