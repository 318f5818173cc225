#include "app/ui/kit/DesktopPortal/DesktopPortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QUuid>

namespace kestrovane {

namespace {

// A token is one element of an object path: letters, digits and underscores only.
QString freshToken()
{
    return "kestrovane_" + QUuid::createUuid().toString(QUuid::Id128);
}

}

QString DesktopPortalRequest::predictedHandlePath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(':'))
        sender.remove(0, 1);
    sender.replace('.', '_');
    return QString(objectPath) + "/request/" + sender + "/" + token;
}

DesktopPortalRequest::DesktopPortalRequest(QDBusConnection connection, const QString& interface, const QString& method, const QString& parentWindow,
    QVariantMap options, Completion completion, QObject* parent)
    : DesktopPortalRequest(std::move(connection), interface, method, parentWindow, {}, std::move(options), std::move(completion), parent)
{
}

DesktopPortalRequest::DesktopPortalRequest(QDBusConnection connection, const QString& interface, const QString& method, const QString& parentWindow,
    const QVariantList& arguments, QVariantMap options, Completion completion, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_completion(std::move(completion))
{
    if (!m_connection.isConnected()) {
        finishLater({ .error = "No session bus." });
        return;
    }
    const QString token = freshToken();
    options.insert("handle_token", token);
    listen(predictedHandlePath(m_connection.baseService(), token));
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    call << parentWindow;
    for (const auto& argument : arguments)
        call << argument;
    call << options;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            finish({ .error = reply.error().name() + ": " + reply.error().message() });
            return;
        }
        // Portals older than the handle token choose their own path.
        const QString path = reply.value().path();
        if (!m_finished && path != m_handlePath) {
            stopListening();
            listen(path);
        }
    });
}

DesktopPortalRequest::~DesktopPortalRequest()
{
    // The portal's dialog is not left waiting for an answer nobody reads.
    if (!m_finished && m_listening)
        m_connection.asyncCall(QDBusMessage::createMethodCall(service, m_handlePath, requestInterface, "Close"));
    stopListening();
}

void DesktopPortalRequest::listen(const QString& path)
{
    m_handlePath = path;
    m_listening = m_connection.connect(service, path, requestInterface, "Response", this, SLOT(handleResponse(uint, QVariantMap)));
}

void DesktopPortalRequest::stopListening()
{
    if (m_listening)
        m_connection.disconnect(service, m_handlePath, requestInterface, "Response", this, SLOT(handleResponse(uint, QVariantMap)));
    m_listening = false;
}

void DesktopPortalRequest::handleResponse(uint response, const QVariantMap& results)
{
    finish({ .answered = true, .response = response, .results = results });
}

void DesktopPortalRequest::finish(Outcome outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    stopListening();
    // The completion may destroy this request.
    auto completion = std::move(m_completion);
    if (completion)
        completion(std::move(outcome));
}

void DesktopPortalRequest::finishLater(Outcome outcome)
{
    QMetaObject::invokeMethod(this, [this, outcome = std::move(outcome)] { finish(outcome); }, Qt::QueuedConnection);
}

}
