#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kestrovane {

// One call of a desktop portal method that answers through a request object: the request's path is
// known and listened to before the call goes out (its "handle_token" option), so an answer that comes
// at once is not missed. The completion runs once, on a later turn of the event loop, unless the
// request goes first; a request that goes while the portal still waits for the user asks the portal to
// close it.
class DesktopPortalRequest final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* requestInterface = "org.freedesktop.portal.Request";

    struct Outcome {
        // False when the call never reached a portal that answers it: no bus, no portal, no such
        // interface or method, or any other D-Bus error; `error` then says which.
        bool answered = false;
        // The portal's response code: 0 success, 1 cancelled by the user, 2 ended otherwise.
        uint response = 2;
        QVariantMap results;
        QString error;
    };
    using Completion = std::function<void(Outcome)>;

    // Calls `method` of `interface` with the parent window's identifier ("x11:" and the window's id in
    // hexadecimal, or empty) and the options, to which the handle token is added.
    DesktopPortalRequest(QDBusConnection, const QString& interface, const QString& method, const QString& parentWindow, QVariantMap options,
        Completion, QObject* parent = nullptr);
    // The same for a method that takes more arguments between the parent window and the options
    // (a file descriptor, say).
    DesktopPortalRequest(QDBusConnection, const QString& interface, const QString& method, const QString& parentWindow, const QVariantList& arguments,
        QVariantMap options, Completion, QObject* parent = nullptr);
    ~DesktopPortalRequest() override;

    // The request object's path the portal answers on, as predicted or as the call returned it.
    const QString& handlePath() const { return m_handlePath; }

    // Where a portal of this sender and token answers.
    static QString predictedHandlePath(const QString& uniqueName, const QString& token);

private Q_SLOTS:
    void handleResponse(uint response, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();
    void finish(Outcome);
    void finishLater(Outcome);

    QDBusConnection m_connection;
    QString m_handlePath;
    bool m_listening = false;
    bool m_finished = false;
    Completion m_completion;
};

}
