#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace kestrovane {

// The item in the desktop's status area (the system tray), as the menu-bar controller drives it.
// Main thread only.
class MenuBarStatusItem {
public:
    virtual ~MenuBarStatusItem() = default;

    // Whether the item has a place to show: a system tray exists.
    virtual bool hasButton() const = 0;
    // A null image clears it.
    virtual void setImage(const QImage&) = 0;
    virtual void setToolTip(const QString&) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool) = 0;
    // The menu the item shows; it is filled by the handler right before it opens.
    virtual void setMenu(QMenu*, std::function<void()> aboutToShow) = 0;
    // The palette's text colour, the colour of one-colour pictures.
    virtual QColor templateColor() const = 0;
    virtual qreal devicePixelRatio() const = 0;

    using Factory = std::function<std::unique_ptr<MenuBarStatusItem>()>;
    // Whether the desktop has a system tray for the toolkit's item to show in (the status item's
    // button is there only then).
    static bool desktopOffersTray();
    // A system tray icon of the toolkit.
    static std::unique_ptr<MenuBarStatusItem> makeSystemTrayItem();
};

}
