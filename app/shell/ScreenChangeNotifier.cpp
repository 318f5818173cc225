#include "app/shell/ScreenChangeNotifier.h"

#include "app/state/AppNotificationName.h"
#include "platform/exec/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrovane {

ScreenChangeNotifier::ScreenChangeNotifier(NotificationCenter& center)
    : m_center(center)
{
    // The connections end with this object, as its context.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        observe(screen);
        post();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { post(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { post(); });
    for (QScreen* screen : QGuiApplication::screens())
        observe(screen);
}

void ScreenChangeNotifier::observe(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { post(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { post(); });
}

void ScreenChangeNotifier::post()
{
    m_center.post(AppNotificationName::didChangeScreenParameters, {});
}

}
