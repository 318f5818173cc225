#include "app/shell/desktop/FileManagerFolderRevealer.h"
#include "app/shell/recovery/RecoveryFileActions.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kestrovane;

namespace {

// The file manager's side of the call: records the items it was asked to show.
class RecordingFileManager : public QDBusVirtualObject {
public:
    QStringList shownItems;
    QString startupID;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        auto arguments = message.arguments();
        shownItems = arguments.value(0).toStringList();
        startupID = arguments.value(1).toString();
        connection.send(message.createReply());
        return true;
    }
};

// Stands in for the desktop's handler of file URLs.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class FileManagerFolderRevealerTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    test::TemporaryDirectory folder;
    std::optional<test::PrivateMessageBus> bus;
    OpenedURLs opened;

    void SetUp() override { QDesktopServices::setUrlHandler("file", &opened, "open"); }

    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    // A bus of the test's own, so no real file manager is ever reached.
    QString startPrivateBus()
    {
        bus.emplace();
        return bus->started() ? QString::fromStdString(bus->address()) : QString();
    }

    // A private bus with a file manager on it and a client connection to reach it.
    void startFileManager(RecordingFileManager& fileManager, QDBusConnection& service, QDBusConnection& client)
    {
        auto address = startPrivateBus();
        ASSERT_FALSE(address.isEmpty());
        service = QDBusConnection::connectToBus(address, "file-manager");
        client = QDBusConnection::connectToBus(address, "client");
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
        ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    }

    static void runEventsUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

}

TEST_F(FileManagerFolderRevealerTest, AsksTheFileManagerToShowTheFolderByItsURI)
{
    RecordingFileManager fileManager;
    QDBusConnection service("none"), client("none");
    ASSERT_NO_FATAL_FAILURE(startFileManager(fileManager, service, client));

    auto target = folder / "Rescued 1; rm -rf ~";
    std::filesystem::create_directory(target);
    FileManagerFolderRevealer revealer(client);
    revealer.revealFolder(target);
    runEventsUntil([&] { return !fileManager.shownItems.isEmpty(); });

    EXPECT_EQ(fileManager.shownItems, QStringList { QUrl::fromLocalFile(QString::fromStdString(target.string())).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(fileManager.shownItems.value(0).startsWith("file:///"));
    EXPECT_TRUE(fileManager.shownItems.value(0).contains("Rescued%201;%20rm%20-rf%20~"));
    EXPECT_TRUE(opened.urls.isEmpty());
    service.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
    QDBusConnection::disconnectFromBus("client");
}

TEST_F(FileManagerFolderRevealerTest, WithoutAFileManagerOnTheBusTheFolderIsOpened)
{
    auto address = startPrivateBus();
    ASSERT_FALSE(address.isEmpty());
    auto client = QDBusConnection::connectToBus(address, "client");
    FileManagerFolderRevealer revealer(client);
    revealer.revealFolder(folder.path());
    runEventsUntil([&] { return !opened.urls.isEmpty(); });
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(folder.path().string())) });
    QDBusConnection::disconnectFromBus("client");
}

TEST_F(FileManagerFolderRevealerTest, WithoutABusTheFolderIsOpenedAtOnce)
{
    FileManagerFolderRevealer revealer(QDBusConnection("not connected"));
    revealer.revealFolder("/");
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile("/") });
}

TEST_F(FileManagerFolderRevealerTest, AFileIsShownSelectedOrElseItsFolderIsOpened)
{
    RecordingFileManager fileManager;
    QDBusConnection service("none"), client("none");
    ASSERT_NO_FATAL_FAILURE(startFileManager(fileManager, service, client));

    const auto file = folder / "Recording $(id).mov";
    FileManagerFolderRevealer revealer(client);
    std::vector<bool> reports;
    revealer.revealItem(file, [&](bool shown) { reports.push_back(shown); });
    runEventsUntil([&] { return !reports.empty(); });
    EXPECT_EQ(fileManager.shownItems, QStringList { QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(reports, std::vector { true });
    service.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");

    // No file manager left on the bus: the file's folder opens, and that counts as shown.
    revealer.revealItem(file, [&](bool shown) { reports.push_back(shown); });
    runEventsUntil([&] { return reports.size() == 2; });
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(folder.path().string())) });
    EXPECT_EQ(reports, (std::vector { true, true }));
    QDBusConnection::disconnectFromBus("client");
}

TEST_F(FileManagerFolderRevealerTest, SeveralFilesGoInOneRequestInTheirOrderOrElseTheFirstFilesFolderOpens)
{
    RecordingFileManager fileManager;
    QDBusConnection service("none"), client("none");
    ASSERT_NO_FATAL_FAILURE(startFileManager(fileManager, service, client));

    std::filesystem::create_directory(folder / "kept");
    const std::vector<std::filesystem::path> files { folder / "kept" / "b part.mp4", folder / "a\nnewline.mp4", folder / "-leading.json" };
    QStringList uris;
    for (const auto& file : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    FileManagerFolderRevealer revealer(client);
    revealer.revealItems(files);
    runEventsUntil([&] { return !fileManager.shownItems.isEmpty(); });
    EXPECT_EQ(fileManager.shownItems, uris);
    EXPECT_TRUE(opened.urls.isEmpty());
    service.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");

    revealer.revealItems(files);
    runEventsUntil([&] { return !opened.urls.isEmpty(); });
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString((folder / "kept").string())) });
    QDBusConnection::disconnectFromBus("client");

    // Nothing to show asks nothing, even without a bus.
    opened.urls.clear();
    FileManagerFolderRevealer(QDBusConnection("not connected")).revealItems({});
    EXPECT_TRUE(opened.urls.isEmpty());
}

// The recovery files window's file actions hand the desktop exactly the named file, or nothing.
TEST_F(FileManagerFolderRevealerTest, RecoveryFileActionsOpenExactlyTheNamedFileOrRefuse)
{
    const auto actions = RecoveryFileActions::desktop();
    const auto file = folder / "Demo; $(rm -rf ~) #1.mp4";
    EXPECT_TRUE(actions.openFile(file));
    EXPECT_TRUE(actions.openFolder(folder.path()));
    EXPECT_EQ(opened.urls, (QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(file.string())),
                               QUrl::fromLocalFile(QString::fromStdString(folder.path().string())) }));

    // A name whose bytes are no text would come back as another name: refused, never opened.
    opened.urls.clear();
    const auto undecodable = folder / std::string("clip-\xff\xfe.mp4");
    EXPECT_FALSE(actions.openFile(undecodable));
    EXPECT_FALSE(actions.openFolder(undecodable));
    std::vector<bool> reports;
    actions.revealFile(undecodable, [&](bool shown) { reports.push_back(shown); });
    EXPECT_EQ(reports, std::vector { false });
    EXPECT_TRUE(opened.urls.isEmpty());
}

#include "FileManagerFolderRevealerTests.moc"
