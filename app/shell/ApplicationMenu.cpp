#include "app/shell/ApplicationMenu.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace kestrovane {

QMenu& ApplicationMenu::of(QMainWindow& window)
{
    constexpr const char* objectName = "applicationMenu";
    if (auto* menu = window.menuBar()->findChild<QMenu*>(objectName))
        return *menu;
    auto* menu = new QMenu(QGuiApplication::applicationDisplayName(), window.menuBar());
    menu->setObjectName(objectName);
    const auto existing = window.menuBar()->actions();
    window.menuBar()->insertMenu(existing.isEmpty() ? nullptr : existing.front(), menu);
    return *menu;
}

}
