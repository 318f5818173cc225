#include "app/ui/editor/inspector/InspectorFade.h"

#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QWidget>

namespace kestrovane {

void InspectorFade::in(QWidget& widget, const DSAnimation& animation, QPointF fromOffset)
{
    // The fade before, if any, goes first: it drives the effect that the new one replaces.
    delete widget.findChild<QObject*>("inspectorFade", Qt::FindDirectChildrenOnly);
    auto* effect = new DSPresentationEffect(widget);
    widget.setGraphicsEffect(effect);
    const auto present = [effect, fromOffset](double progress) { effect->setPresentation({ .opacity = progress, .offset = fromOffset * (1 - progress) }); };
    auto* fade = new DSMovementAnimator(0, present, &widget);
    fade->setObjectName("inspectorFade");
    present(0);
    fade->animateTo(1, animation);
}

void InspectorFade::setShown(QWidget& widget, bool shown, const DSAnimation& animation)
{
    if (shown == !widget.isHidden())
        return;
    widget.setVisible(shown);
    if (shown && widget.window()->isVisible())
        in(widget, animation);
}

}
