#pragma once

#include <QObject>

class QScreen;

namespace kestrovane {

class NotificationCenter;

// Posts "didChangeScreenParameters" on the notification centre, with no object, whenever a screen is
// added or removed, the primary screen changes, or a screen's geometry or usable area changes, so that
// floating windows move back beside their anchors.
class ScreenChangeNotifier final : public QObject {
public:
    explicit ScreenChangeNotifier(NotificationCenter&);

private:
    void observe(QScreen*);
    void post();

    NotificationCenter& m_center;
};

}
