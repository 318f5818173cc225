#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/screenshots/output/ScreenshotClipboardDataProvider.h"
#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"
#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/screenshots/output/tests/PreviewOutputTestSupport.h"
#include "app/screenshots/output/tests/ScriptedPreviewPasteboard.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/TemporaryClipboardFolder.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kestrovane::screenshotPreviewOutputCoordinatorTests {

namespace {

using Coordinator = ScreenshotPreviewOutputCoordinator;
using Entry = ScreenshotPreviewStackStore::Entry;
using Provider = ScreenshotClipboardDataProvider;
namespace Factory = ScreenshotClipboardPayloadFactory;

constexpr double patienceSeconds = std::chrono::duration<double>(test::patience).count();

QImage filled(QColor colour, int width = 40, int height = 20)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage decoded(const std::string& bytes)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return image;
}

// The visible files of the process's clipboard folder, sorted.
std::vector<std::string> clipboardFiles(const std::filesystem::path& root)
{
    return test::visibleFiles(root / TemporaryClipboardFolder::folderName / TemporaryClipboardFolder::processNamespace());
}

struct OutputTest : ::testing::Test {
    test::TemporaryDirectory folder;
    std::filesystem::path temporaryRoot = folder / "tmp";
    UserDefaults preferences { folder / "preferences.json" };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    WorkerPool workers { 2, "preview-copy" };
    ScreenshotPreviewStackStore store;
    test::ScriptedPreviewPasteboard pasteboard;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    std::vector<ScreenshotPreviewCopyOutcome> copies;
    NotificationCenter::Observation observation = notifications.addObserver(Coordinator::didCopyNotification,
        [this](const std::any& object) { copies.push_back(std::any_cast<ScreenshotPreviewCopyOutcome>(object)); });

    OutputTest() { std::filesystem::create_directory(temporaryRoot); }

    // With the fixture's own scratch folder unless given another, or none (empty) for the user's own.
    std::shared_ptr<Coordinator> make(SharedRecoveryProcessLease* lease = nullptr, std::optional<std::filesystem::path> scratch = std::nullopt)
    {
        return Coordinator::make({
            .stackStore = store,
            .presentError = [this](const std::string& message) { messages.push_back(message); },
            .sharedRecoveryProcessLease = lease,
            .preferences = preferences,
            .pasteboard = pasteboard,
            .mainExecutor = executor,
            .workers = workers,
            .notifications = notifications,
            .temporaryDirectory = scratch.value_or(temporaryRoot),
            .recoveryReview = {},
            .reportFailure =
                [this](HandledDiagnostics::ScreenshotOperation operation, const std::exception_ptr& error) {
                    reports.push_back(std::string(rawValue(operation)) + " " + test::errorCode(error));
                },
        });
    }
    std::shared_ptr<Coordinator> coordinator = make();

    Entry push(std::string name = "Release notes", bool withImage = true, std::optional<std::filesystem::path> source = std::nullopt)
    {
        Project project(Url::fileUrl((folder / "take.mov").string()), 1, preferences);
        project.mediaKind = MediaKind::screenshot;
        project.name = std::move(name);
        project.sourceImageURL = Url::fileUrl((source ? *source : folder / "missing.png").string());
        const auto picture = std::make_shared<const QImage>(filled(Qt::white));
        return store.push(picture, withImage ? picture : nullptr, std::move(project), Entry::NoMedia {});
    }
    // Until both pool threads have done what they were given and the main thread has handled the
    // answers, twice over, as a handled answer may give the pool more work.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            auto arrived = std::make_shared<std::atomic<int>>(0);
            int finished = 0;
            for (int index = 0; index < 2; ++index)
                workers.submit([this, arrived, &finished] {
                    ++*arrived;
                    while (*arrived < 2)
                        std::this_thread::yield();
                    executor.post([&finished] { ++finished; });
                });
            ASSERT_TRUE(executor.runUntil([&finished] { return finished == 2; }, patienceSeconds));
            executor.runUntilIdle();
        }
    }
};

TEST_F(OutputTest, ACopyPromisesThreeTypesAndPreparesOneFileForEveryRequest)
{
    const auto entry = push();
    coordinator->copyScreenshotToClipboard(entry);
    ASSERT_TRUE(pasteboard.promised);
    EXPECT_EQ(pasteboard.promised, coordinator->clipboardDataProvider());
    EXPECT_EQ(*pasteboard.promised->makePasteboardItem(), (std::vector<std::string> { "image/png", "image/tiff", "text/uri-list" }));

    // Receivers ask while the background preparation may still run: they wait and get its bytes.
    const auto provider = pasteboard.promised;
    std::optional<std::string> png, tiff, url;
    std::thread receiver([&] { png = provider->provideData(Provider::pngType); });
    tiff = provider->provideData(Provider::tiffType);
    receiver.join();
    url = provider->provideData(Provider::fileURLType);
    settle();

    ASSERT_TRUE(png && tiff && url);
    EXPECT_EQ(copies, (std::vector<ScreenshotPreviewCopyOutcome> { { entry.id.string(), true } }));
    EXPECT_EQ(provider->preparationCount(), 1);
    EXPECT_EQ(clipboardFiles(temporaryRoot), std::vector<std::string> { "Release notes.png" });
    const auto file = temporaryRoot / TemporaryClipboardFolder::folderName / TemporaryClipboardFolder::processNamespace() / "Release notes.png";
    EXPECT_EQ(test::fileContents(file), *png);
    EXPECT_EQ(*url, QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString());
    EXPECT_EQ(decoded(*png).size(), QSize(40, 20));
    EXPECT_EQ(decoded(*tiff).size(), QSize(40, 20));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(provider->provideData("text/plain"), std::nullopt);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(OutputTest, OneNameCopiedTwiceGivesThePlainAndTheSecondName)
{
    const auto entry = push();
    for (int copy = 0; copy < 2; ++copy) {
        coordinator->copyScreenshotToClipboard(entry);
        ASSERT_TRUE(pasteboard.promised);
        pasteboard.promised->payload();
    }
    settle();
    EXPECT_EQ(clipboardFiles(temporaryRoot), (std::vector<std::string> { "Release notes 2.png", "Release notes.png" }));
}

TEST(ScreenshotClipboardPayloadFactory, ANameThatSanitisesToNothingGetsTheDefaultNameOfTheCopyTime)
{
    test::TemporaryDirectory root;
    const auto now = Iso8601::now();
    const auto payload = Factory::make(filled(Qt::blue), { .filenameBase = " \t\n ", .temporaryDirectory = root.path(), .now = now });
    const std::string name = payload.fileURL.filename().string();
    EXPECT_EQ(name, ScreenshotFilenameFactory::standardDefaultBase(now) + ".png");
    EXPECT_EQ(name.rfind("Kestrovane_", 0), 0u);
}

TEST(ScreenshotClipboardPayloadFactory, AHostileNameStaysInsideTheFolder)
{
    test::TemporaryDirectory root;
    const auto payload = Factory::make(filled(Qt::blue), { .filenameBase = "../../etc/passwd", .temporaryDirectory = root.path(), .now = Iso8601::now() });
    EXPECT_EQ(payload.fileURL.parent_path(), root.path() / TemporaryClipboardFolder::folderName / TemporaryClipboardFolder::processNamespace());
    EXPECT_EQ(payload.fileURL.filename().string(), "..-..-etc-passwd.png");
}

struct DpiCase {
    double scale;
    double dpi;
};

class PayloadDpi : public ::testing::TestWithParam<DpiCase> { };

TEST_P(PayloadDpi, ThePngCarriesSeventyTwoDotsPerInchForEachPixelPerPoint)
{
    test::TemporaryDirectory root;
    const auto payload = Factory::make(filled(Qt::blue), { .sourcePixelScale = GetParam().scale, .temporaryDirectory = root.path(), .now = Iso8601::now() });
    EXPECT_DOUBLE_EQ(Factory::dpi(GetParam().scale), GetParam().dpi);
    EXPECT_NEAR(decoded(payload.pngData).dotsPerMeterX() * 0.0254, GetParam().dpi, 0.5);
    EXPECT_NEAR(decoded(payload.pngData).dotsPerMeterY() * 0.0254, GetParam().dpi, 0.5);
}

INSTANTIATE_TEST_SUITE_P(ScreenshotClipboardPayloadFactory, PayloadDpi,
    ::testing::Values(DpiCase { 2, 144 }, DpiCase { 1, 72 }, DpiCase { 0.5, 72 }, DpiCase { std::nan(""), 72 },
        DpiCase { std::numeric_limits<double>::infinity(), 72 }));

TEST(ScreenshotClipboardPayloadFactory, AReadableSourceFileWinsAndADeletedOneFallsBackToTheCard)
{
    test::TemporaryDirectory root;
    const auto source = root / "shot.png";
    ASSERT_TRUE(filled(Qt::red, 30, 10).save(QString::fromStdString(source.string())));
    const auto card = filled(Qt::white);

    const auto fromFile = Factory::resolveSourcePreferredImage(card, Url::fileUrl(source.string()));
    EXPECT_EQ(fromFile.image.size(), QSize(30, 10));
    EXPECT_EQ(fromFile.image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(fromFile.trimCacheKey.has_value());

    std::filesystem::remove(source);
    const auto fromCard = Factory::resolveSourcePreferredImage(card, Url::fileUrl(source.string()));
    EXPECT_EQ(fromCard.image.size(), QSize(40, 20));
    EXPECT_FALSE(fromCard.trimCacheKey.has_value());
}

TEST(ScreenshotClipboardPayloadFactory, ATransparentBorderIsTrimmedAndNothingLeftIsAFailure)
{
    QImage framed = filled(Qt::transparent, 40, 20);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x)
            framed.setPixelColor(x, y, Qt::green);
    EXPECT_EQ(Factory::trimmed({ framed, std::nullopt }).size(), QSize(10, 10));
    try {
        Factory::trimmed({ QImage(), std::nullopt });
        FAIL() << "an empty picture was trimmed";
    } catch (const HandledDiagnostics::LocalError& error) {
        EXPECT_EQ(error.kind(), HandledDiagnostics::LocalError::Kind::pasteboardWriteFailed);
    }
}

TEST_F(OutputTest, ACardWithoutAFullImageIsReportedAndShown)
{
    coordinator->copyScreenshotToClipboard(push("Release notes", false));
    settle();
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy missingPreviewImage" });
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard" });
    EXPECT_EQ(pasteboard.clears, 0);
    EXPECT_TRUE(copies.empty());
}

TEST_F(OutputTest, AFailedPreparationIsShownOnceAndEveryLaterRequestFailsAtOnce)
{
    // The clipboard folder cannot be made: its parent is a file.
    std::filesystem::remove(temporaryRoot);
    std::ofstream(temporaryRoot) << "not a folder";
    coordinator->copyScreenshotToClipboard(push());
    const auto provider = pasteboard.promised;
    ASSERT_TRUE(provider);
    settle();
    // The person learns which folder is in the way.
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard. The scratch folder \"" + temporaryRoot.string()
                                                       + "\" is a link or a file, not a folder." });
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy screenshotClipboard.folderRefused" });

    for (const char* type : { Provider::pngType, Provider::tiffType, Provider::fileURLType })
        EXPECT_EQ(provider->provideData(type), std::nullopt) << type;
    settle();
    EXPECT_EQ(provider->preparationCount(), 1);
    // The data requests are reported, not shown.
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(OutputTest, AReplacedProvidersFailureShowsNothing)
{
    std::filesystem::remove(temporaryRoot);
    std::ofstream(temporaryRoot) << "not a folder";
    // The first preparation cannot run before the second copy has replaced its provider.
    std::promise<void> release;
    const auto gate = release.get_future().share();
    workers.submit([gate] { gate.wait(); });
    workers.submit([gate] { gate.wait(); });
    coordinator->copyScreenshotToClipboard(push("First"));
    const auto first = pasteboard.promised;
    coordinator->copyScreenshotToClipboard(push("Second"));
    EXPECT_NE(coordinator->clipboardDataProvider(), first);
    release.set_value();
    settle();
    // Only the current copy's failure is shown.
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard. The scratch folder \"" + temporaryRoot.string()
                                                       + "\" is a link or a file, not a folder." });
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(OutputTest, ARefusedPromiseCopiesEagerlyWithTheThreeTypes)
{
    pasteboard.refusesPromise = true;
    const auto entry = push();
    coordinator->copyScreenshotToClipboard(entry);
    EXPECT_TRUE(copies.empty());
    settle();
    ASSERT_TRUE(pasteboard.item);
    EXPECT_EQ(pasteboard.item->fileURL.filename().string(), "Release notes.png");
    EXPECT_EQ(test::fileContents(pasteboard.item->fileURL), pasteboard.item->pngData);
    EXPECT_TRUE(pasteboard.item->tiffData.has_value());
    EXPECT_EQ(coordinator->clipboardDataProvider(), nullptr);
    EXPECT_EQ(copies, (std::vector<ScreenshotPreviewCopyOutcome> { { entry.id.string(), true } }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(OutputTest, AnEagerCopyFallsBackToPngAloneAndThenToAMessage)
{
    pasteboard.refusesPromise = true;
    pasteboard.refusesItem = true;
    const auto entry = push();
    coordinator->copyScreenshotToClipboard(entry);
    settle();
    ASSERT_TRUE(pasteboard.png);
    EXPECT_FALSE(pasteboard.item);
    EXPECT_EQ(decoded(*pasteboard.png).size(), QSize(40, 20));
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_TRUE(messages.empty());

    pasteboard.refusesPng = true;
    coordinator->copyScreenshotToClipboard(entry);
    settle();
    EXPECT_FALSE(pasteboard.png);
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy pasteboardWriteFailed" });
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard" });
}

TEST_F(OutputTest, APictureWithoutPixelsFailsOnBothPathsAlike)
{
    Project project(Url::fileUrl((folder / "take.mov").string()), 1, preferences);
    project.mediaKind = MediaKind::screenshot;
    const auto empty = std::make_shared<const QImage>();
    const auto entry = store.push(empty, empty, std::move(project), Entry::NoMedia {});
    coordinator->copyScreenshotToClipboard(entry);
    settle();
    pasteboard.refusesPromise = true;
    coordinator->copyScreenshotToClipboard(entry);
    settle();
    EXPECT_EQ(reports, (std::vector<std::string> { "clipboard_copy pasteboardWriteFailed", "clipboard_copy pasteboardWriteFailed" }));
    EXPECT_EQ(messages, (std::vector<std::string> { "Couldn’t copy to clipboard", "Couldn’t copy to clipboard" }));
    EXPECT_FALSE(pasteboard.item || pasteboard.png);
    EXPECT_TRUE(clipboardFiles(temporaryRoot).empty());
}

TEST_F(OutputTest, AClipboardFolderThatIsNotPrivateIsRefusedAndNothingIsWrittenThroughIt)
{
    pasteboard.refusesPromise = true;
    const auto elsewhere = folder / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, temporaryRoot / TemporaryClipboardFolder::folderName);
    coordinator->copyScreenshotToClipboard(push());
    settle();
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard" });
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy screenshotClipboard.writeFailed" });
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_FALSE(pasteboard.item || pasteboard.png);
}

// Without a folder of its own the coordinator copies into this user's scratch folder, in the user's own
// cache. A clipboard folder of the name all users once shared in the temporary folder, made first by
// another user, is in nobody's way, and so is one under the per-user name the scratch folder once had
// there; a scratch folder that another user holds fails the copy.
TEST_F(OutputTest, CopiesGoIntoThisUsersScratchFolderWhateverAnotherUserMadeFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    test::ScopedEnvironment environment;
    environment.unset("XDG_RUNTIME_DIR");
    ASSERT_EQ(::chmod(temporaryRoot.c_str(), 01777), 0);
    Paths::ScopedOverrides overrides({ .temporaryDirectory = temporaryRoot, .cacheHome = folder / "cache" });
    const auto oldName = temporaryRoot / ("kestrovane-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(oldName);
    ASSERT_EQ(::chown(oldName.c_str(), 4242, 4242), 0);
    const auto sharedName = temporaryRoot / TemporaryClipboardFolder::folderName;
    std::filesystem::create_directory(sharedName);
    ASSERT_EQ(::chmod(sharedName.c_str(), 0700), 0);
    ASSERT_EQ(::chown(sharedName.c_str(), 4242, 4242), 0);
    coordinator = make(nullptr, std::filesystem::path());
    pasteboard.refusesPromise = true;

    coordinator->copyScreenshotToClipboard(push());
    settle();
    const auto scratch = folder / "cache" / "Kestrovane" / "scratch";
    ASSERT_TRUE(pasteboard.item);
    EXPECT_EQ(pasteboard.item->fileURL, scratch / TemporaryClipboardFolder::folderName / TemporaryClipboardFolder::processNamespace() / "Release notes.png");
    EXPECT_TRUE(std::filesystem::is_empty(sharedName));
    EXPECT_TRUE(messages.empty());

    std::filesystem::remove_all(scratch);
    std::filesystem::create_directory(scratch);
    ASSERT_EQ(::chown(scratch.c_str(), 4242, 4242), 0);
    pasteboard.item.reset();
    coordinator->copyScreenshotToClipboard(push("Second"));
    settle();
    EXPECT_FALSE(pasteboard.item || pasteboard.png);
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy to clipboard. The scratch folder \"" + scratch.string() + "\" belongs to another user." });
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy screenshotClipboard.folderRefused" });
}

TEST_F(OutputTest, ALeaseThatIsNotReadyShowsItsOwnMessageAndTouchesNothing)
{
    SharedRecoveryProcessLease lease(folder.path(), "lease.lock");
    const std::string refusal = test::refusalOf(lease);
    ASSERT_FALSE(refusal.empty());
    coordinator = make(&lease);
    coordinator->copyScreenshotToClipboard(push());
    settle();
    EXPECT_EQ(messages, std::vector { refusal });
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(pasteboard.clears, 0);
    EXPECT_TRUE(clipboardFiles(temporaryRoot).empty());
}

}

}
