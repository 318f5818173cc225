#include "app/shell/desktop/FileManagerFolderRevealer.h"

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

QUrl folderURL(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

bool openFolder(const QUrl& folder)
{
    if (QDesktopServices::openUrl(folder))
        return true;
    logger().error("Could not show a folder", { privateField("path", folder.toLocalFile().toStdString()) });
    return false;
}

void report(const FileManagerFolderRevealer::Shown& done, bool shown)
{
    if (done)
        done(shown);
}

}

FileManagerFolderRevealer::FileManagerFolderRevealer(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void FileManagerFolderRevealer::revealFolder(const std::filesystem::path& folder)
{
    showItems({ folder }, folder, {});
}

void FileManagerFolderRevealer::revealItem(const std::filesystem::path& item)
{
    showItems({ item }, item.parent_path(), {});
}

void FileManagerFolderRevealer::revealItem(const std::filesystem::path& item, Shown done)
{
    showItems({ item }, item.parent_path(), std::move(done));
}

void FileManagerFolderRevealer::revealItems(const std::vector<std::filesystem::path>& items)
{
    if (!items.empty())
        showItems(items, items.front().parent_path(), {});
}

void FileManagerFolderRevealer::showItems(const std::vector<std::filesystem::path>& items, const std::filesystem::path& fallbackFolder, Shown done)
{
    QUrl fallback = folderURL(fallbackFolder);
    if (!m_bus.isConnected()) {
        report(done, openFolder(fallback));
        return;
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    QStringList uris;
    for (const auto& item : items)
        uris << folderURL(item).toString(QUrl::FullyEncoded);
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback, done = std::move(done)](QDBusPendingCallWatcher* finished) {
        bool shown = true;
        if (finished->isError()) {
            logger().info("No file manager answered; opening the folder instead",
                { publicField("error", finished->error().name().toStdString()) });
            shown = openFolder(fallback);
        }
        finished->deleteLater();
        report(done, shown);
    });
}

}
