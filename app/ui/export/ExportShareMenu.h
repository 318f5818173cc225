#pragma once

#include "app/ui/kit/DesktopPortal/DesktopPortalRequest.h"
#include "platform/fs/Url.h"

#include <QDBusConnection>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;

namespace kestrovane {

class DSPopover;

// What the share menu reaches of the desktop.
struct ExportShareServices {
    // Takes what "Copy File" and "Copy Path" copy; the application's clipboard when empty.
    std::function<void(QMimeData*)> setClipboard;
    // Where the desktop portals answer.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The desktop's mail helper ("xdg-email"), and how a program is started with its arguments as
    // data; none where the helper is not installed.
    QString mailProgram;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

    // The application's own: its clipboard, the session bus and xdg-email where installed.
    static ExportShareServices desktop();
};

// Which of the desktop's share services answer, found once on the bus without waiting for it.
class ExportShareAvailability final : public QObject {
public:
    ExportShareAvailability(QDBusConnection, QObject* parent = nullptr);

    bool hasEmailPortal() const { return m_email; }
    bool hasOpenURIPortal() const { return m_openURI; }

private:
    void probe(const char* interface, bool& answer);

    QDBusConnection m_bus;
    bool m_email = false;
    bool m_openURI = false;
};

// The share menu of an exported file, drawn in the file's window under the Share button: "Copy File"
// (the file for a file manager or chat to paste), "Copy Path", "Send by Email…" through the desktop's
// email portal or its mail helper, and "Open With…" through the desktop's chooser of applications.
// An entry whose service is missing is left out. Choosing one closes the menu; so does a press beside
// it or Escape.
class ExportShareMenu final : public QWidget {
public:
    static constexpr double menuWidth = 200;

    ExportShareMenu(QWidget& anchor, const Url& file, const ExportShareServices&, const ExportShareAvailability&);
    ~ExportShareMenu() override;

    // The entries offered, by their identifiers ("exportSheet_share_copyFile", ...), top to bottom.
    QStringList entries() const;
    // Runs an entry as a click on it would.
    void choose(const QString& identifier);
    // Closes the menu; it goes on a later turn.
    void dismiss();

private:
    void copyFile();
    void copyPath();
    void sendByEmail();
    void openWith();
    void putOnClipboard(QMimeData*);
    void startPortalRequest(const QString& interface, const QString& method, const QVariantList& arguments, QVariantMap options,
        std::function<void(const DesktopPortalRequest::Outcome&)> done);

    std::string m_path;
    Url m_url;
    ExportShareServices m_services;
    QPointer<QWidget> m_anchor;
    DSPopover* m_popover = nullptr;
    QStringList m_entries;
};

}
