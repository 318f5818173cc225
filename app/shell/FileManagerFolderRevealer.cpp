#include "app/shell/FileManagerFolderRevealer.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace kestrovane {

namespace {

const Log& logger()
{
    static const Log log("FolderReveal");
    return log;
}

QUrl folderURL(const std::filesystem::path& folder)
{
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

void openFolder(const QUrl& folder)
{
    if (!QDesktopServices::openUrl(folder))
        logger().error("Could not show a folder", { privateField("path", folder.toLocalFile().toStdString()) });
}

}

FileManagerFolderRevealer::FileManagerFolderRevealer(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void FileManagerFolderRevealer::revealFolder(const std::filesystem::path& folder)
{
    QUrl url = folderURL(folder);
    if (!m_bus.isConnected()) {
        openFolder(url);
        return;
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [url](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            logger().info("No file manager answered; opening the folder instead",
                { publicField("error", finished->error().name().toStdString()) });
            openFolder(url);
        }
        finished->deleteLater();
    });
}

}
