#include "app/shell/menus/MenuBarStatusItem.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>

namespace kestrovane {

namespace {

// A QSystemTrayIcon, which speaks StatusNotifierItem over the session bus or XEmbed where that is
// what the desktop offers.
class SystemTrayStatusItem final : public MenuBarStatusItem {
public:
    // With the application's icon from the start: the tray shows no item without one, and Qt warns
    // each time such an item is shown.
    SystemTrayStatusItem()
        : m_icon(QApplication::windowIcon())
    {
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon, [this](QSystemTrayIcon::ActivationReason reason) {
            // A left click opens the menu at the pointer; the context click opens it by itself.
            if (reason == QSystemTrayIcon::Trigger && m_menu)
                m_menu->popup(QCursor::pos());
        });
    }

    bool hasButton() const override { return desktopOffersTray(); }
    void setImage(const QImage& image) override { m_icon.setIcon(image.isNull() ? QApplication::windowIcon() : QIcon(QPixmap::fromImage(image))); }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    bool isVisible() const override { return m_icon.isVisible(); }
    void setVisible(bool visible) override { m_icon.setVisible(visible); }

    void setMenu(QMenu* menu, std::function<void()> aboutToShow) override
    {
        m_menu = menu;
        m_icon.setContextMenu(menu);
        if (menu)
            QObject::connect(menu, &QMenu::aboutToShow, menu, std::move(aboutToShow));
    }

    QColor templateColor() const override { return QApplication::palette().color(QPalette::WindowText); }
    qreal devicePixelRatio() const override
    {
        const auto* screen = QGuiApplication::primaryScreen();
        return screen ? screen->devicePixelRatio() : 1.0;
    }

private:
    QSystemTrayIcon m_icon;
    QPointer<QMenu> m_menu;
};

}

bool MenuBarStatusItem::desktopOffersTray()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<MenuBarStatusItem> MenuBarStatusItem::makeSystemTrayItem()
{
    return std::make_unique<SystemTrayStatusItem>();
}

}
