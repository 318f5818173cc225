#include "app/shell/AreaSelectionFocus.h"

#include <QMainWindow>
#include <QWidget>

namespace kestrovane::AreaSelectionFocus {

namespace {

// A main window's content is its central widget; any other panel is its own content.
QWidget* contentWidget(QWidget& panel)
{
    if (auto* window = qobject_cast<QMainWindow*>(&panel))
        return window->centralWidget();
    return &panel;
}

}

void makePanelKey(QWidget& panel, bool resetFirstResponder)
{
    if (!panel.isActiveWindow()) {
        panel.activateWindow();
        panel.raise();
    }
    auto* content = contentWidget(panel);
    if (!content)
        return;
    auto* firstResponder = panel.focusWidget();
    if (resetFirstResponder || !firstResponder || firstResponder == &panel)
        content->setFocus(Qt::OtherFocusReason);
    content->setCursor(content->cursor());
}

}
