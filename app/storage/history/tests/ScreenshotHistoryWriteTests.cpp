#include "app/storage/history/tests/HistoryFixture.h"

#include "app/storage/history/ScreenshotError.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <algorithm>
#include <limits>

namespace screenshotHistoryWriteTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const std::string pngSignature = "\x89PNG\r\n\x1a\n";

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path fileWith(const std::filesystem::path& path, std::string_view bytes)
{
    writeFile(path, bytes);
    return path;
}

bool hasTemporaryFile(const std::filesystem::path& folder)
{
    const auto names = namesIn(folder);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with(".kestrovane-history-"); });
}

class ScreenshotHistoryWrite : public ::testing::Test, protected HistoryFixture {
};

}

TEST_F(ScreenshotHistoryWrite, NamesMadeWithinOneSecondCountFromTwoAndCarryThePreferredBase)
{
    const auto first = service.makeHistoryURL(&lease);
    EXPECT_EQ(first, history() / "Kestrovane_2025-03-04_09-05-07.png");
    EXPECT_TRUE(namesIn(history()).empty()) << "a name that is only found takes nothing";
    writeFile(first, "x");
    EXPECT_EQ(service.makeHistoryURL(&lease), history() / "Kestrovane_2025-03-04_09-05-07 2.png");
    writeFile(history() / "Kestrovane_2025-03-04_09-05-07 2.png", "x");
    EXPECT_EQ(service.makeHistoryURL(&lease), history() / "Kestrovane_2025-03-04_09-05-07 3.png");

    defaults->set("filenameName.screenshot", std::string("  Desk/top: notes "));
    clock.advance(1);
    EXPECT_EQ(service.makeHistoryURL(&lease), history() / "Desk-top- notes_2025-03-04_09-05-08.png");
}

TEST_F(ScreenshotHistoryWrite, ReservationsTakeTheirNameExclusivelyAndMoveOnWhenItIsTaken)
{
    const auto first = service.makeReservedHistoryURL(&lease);
    const auto second = service.makeReservedHistoryURL(&lease);
    std::filesystem::create_symlink("elsewhere", history() / "Kestrovane_2025-03-04_09-05-07 3.png");
    const auto fourth = service.makeReservedHistoryURL(&lease);

    EXPECT_EQ(first, history() / "Kestrovane_2025-03-04_09-05-07.png");
    EXPECT_EQ(second, history() / "Kestrovane_2025-03-04_09-05-07 2.png");
    EXPECT_EQ(fourth, history() / "Kestrovane_2025-03-04_09-05-07 4.png");
    for (const auto& reserved : { first, second, fourth }) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(reserved)));
        EXPECT_EQ(std::filesystem::file_size(reserved), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(history() / "Kestrovane_2025-03-04_09-05-07 3.png"));
}

TEST_F(ScreenshotHistoryWrite, AReservationThatFailsOtherwiseIsASaveFailure)
{
    fileSystem.fail(FileCall::open, EACCES, -1, "Kestrovane_");
    try {
        service.makeReservedHistoryURL(&lease);
        FAIL() << "reserved a name";
    } catch (const ScreenshotError& error) {
        EXPECT_EQ(error.kind(), ScreenshotError::Kind::saveFailed);
    }
    EXPECT_TRUE(namesIn(history()).empty());
}

TEST_F(ScreenshotHistoryWrite, WithoutAReadyLeaseNothingIsCreatedAndItsErrorIsPassedOn)
{
    const std::function<void()> operations[] = {
        [&] { service.historyDirectoryURL(true, &unstartedLease); },
        [&] { service.makeHistoryURL(&unstartedLease); },
        [&] { service.makeReservedHistoryURL(&unstartedLease); },
        [&] { service.writeImageToHistory(picture(), 2, history() / "shot.png", false, &unstartedLease); },
        [&] { service.moveCapturedFileToHistory(folder / "tool.png", picture(), 2, &unstartedLease); },
        [&] { service.deferredHistoryResult(std::make_shared<const QImage>(picture()), 2, std::nullopt, &unstartedLease); },
    };
    for (const auto& operation : operations) {
        EXPECT_THROW(operation(), SharedRecoveryProcessLease::LeaseError);
        EXPECT_FALSE(std::filesystem::exists(history()));
    }
    EXPECT_EQ(service.historyDirectoryURL(false, &unstartedLease), history());
}

TEST_F(ScreenshotHistoryWrite, WritesArePngWithTheResolutionOfTheScale)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = { { 0.5, 2835 }, { 1, 2835 }, { 1.5, 4252 }, { 2, 5669 }, { 3, 8504 }, { infinity, 2835 },
        { std::numeric_limits<double>::quiet_NaN(), 2835 } };
    int index = 0;
    for (const auto& [scale, dotsPerMeter] : cases) {
        SCOPED_TRACE(scale);
        const auto url = history() / ("shot " + std::to_string(++index) + ".png");
        service.writeImageToHistory(picture(), scale, url, false, &lease);
        QImageReader reader(QString::fromStdString(url.string()));
        EXPECT_EQ(reader.format(), "png");
        const QImage read = reader.read();
        EXPECT_EQ(read.size(), QSize(6, 4));
        EXPECT_EQ(read.dotsPerMeterX(), dotsPerMeter);
        EXPECT_EQ(read.dotsPerMeterY(), dotsPerMeter);
    }
    EXPECT_FALSE(hasTemporaryFile(history()));
}

TEST_F(ScreenshotHistoryWrite, AJpegNameStillGetsPngDataThroughATemporaryFileOfItsExtension)
{
    const auto url = history() / "shot.jpg";
    service.writeImageToHistory(picture(), 2, url, false, &lease);
    EXPECT_EQ(readFile(url).substr(0, 8), pngSignature);
    const auto temporary = std::find_if(fileSystem.openedNames.begin(), fileSystem.openedNames.end(),
        [](const std::string& name) { return name.starts_with(".kestrovane-history-"); });
    ASSERT_NE(temporary, fileSystem.openedNames.end());
    EXPECT_TRUE(temporary->ends_with(".jpg"));
    // ".kestrovane-history-" and an upper-case UUID.
    const std::string uuid = temporary->substr(20, 36);
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_TRUE(std::none_of(uuid.begin(), uuid.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
}

TEST_F(ScreenshotHistoryWrite, AnExistingDestinationIsKeptAndNoTemporaryFileStays)
{
    const auto url = history() / "taken.png";
    std::filesystem::create_directories(history());
    writeFile(url, "someone's file");
    EXPECT_THROW(service.writeImageToHistory(picture(), 2, url, false, &lease), ScreenshotError);
    EXPECT_EQ(readFile(url), "someone's file");
    EXPECT_FALSE(hasTemporaryFile(history()));

    // A reservation may be replaced only while it is still empty.
    EXPECT_THROW(service.writeImageToHistory(picture(), 2, url, true, &lease), ScreenshotError);
    EXPECT_EQ(readFile(url), "someone's file");
    std::filesystem::create_directory(history() / "folder.png");
    EXPECT_THROW(service.writeImageToHistory(picture(), 2, history() / "folder.png", true, &lease), ScreenshotError);
    EXPECT_TRUE(std::filesystem::is_directory(history() / "folder.png"));
    EXPECT_FALSE(hasTemporaryFile(history()));
}

TEST_F(ScreenshotHistoryWrite, AFailedWriteLeavesNoTemporaryFileAndKeepsThePlaceholder)
{
    struct Case {
        std::string name;
        FileCall call;
        std::string nameContains;
    };
    const Case cases[] = {
        { "a full volume", FileCall::write, "" },
        { "a failed flush", FileCall::sync, "" },
        { "a failed rename", FileCall::rename, ".kestrovane-history-" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto reserved = service.makeReservedHistoryURL(&lease);
        fileSystem.fail(testCase.call, ENOSPC, 1, testCase.nameContains);
        EXPECT_THROW(service.writeImageToHistory(picture(), 2, reserved, true, &lease), ScreenshotError);
        EXPECT_FALSE(hasTemporaryFile(history()));
        EXPECT_EQ(std::filesystem::file_size(reserved), 0u);
        clock.advance(1);
    }
    EXPECT_THROW(service.writeImageToHistory(QImage(), 2, history() / "null.png", false, &lease), ScreenshotError);
    EXPECT_FALSE(std::filesystem::exists(history() / "null.png"));
    EXPECT_FALSE(hasTemporaryFile(history()));
}

TEST_F(ScreenshotHistoryWrite, AReplacementLeavesOneCompletePngAndWorksOutsideHistoryToo)
{
    const auto reserved = service.makeReservedHistoryURL(&lease);
    service.writeImageToHistory(picture(8, 8), 2, reserved, true, &lease);
    EXPECT_EQ(QImage(QString::fromStdString(reserved.string())).size(), QSize(8, 8));
    EXPECT_EQ(namesIn(history()), std::vector<std::string> { reserved.filename().string() });

    const auto elsewhere = folder / "exports" / "deep" / "picture.png";
    service.writeImageToHistory(picture(), 1, elsewhere, false, nullptr);
    EXPECT_EQ(readFile(elsewhere).substr(0, 8), pngSignature);
    EXPECT_EQ(std::filesystem::status(elsewhere.parent_path()).permissions(), std::filesystem::perms(0755));
    EXPECT_EQ(std::filesystem::status(history()).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(ScreenshotHistoryWrite, ADeferredResultFillsItsPlaceholderOnTheMainThread)
{
    auto image = std::make_shared<const QImage>(picture(10, 5));
    const auto result = service.deferredHistoryResult(image, 2, Rect { 1, 2, 3, 4 }, &lease);
    EXPECT_EQ(result.url, history() / "Kestrovane_2025-03-04_09-05-07.png");
    EXPECT_EQ(result.image, image);
    EXPECT_EQ(result.sourcePixelScale, 2);
    EXPECT_EQ(result.capturedWindowArea, (Rect { 1, 2, 3, 4 }));
    ASSERT_TRUE(result.persistence);
    EXPECT_EQ(std::filesystem::file_size(result.url), 0u);

    auto written = result.persistence->startTask();
    ASSERT_TRUE(runUntil([&] { return written.isSettled(); }));
    EXPECT_EQ(written.get(), result.url);
    const QImage read(QString::fromStdString(result.url.string()));
    EXPECT_EQ(read.size(), QSize(10, 5));
    EXPECT_EQ(read.dotsPerMeterX(), 5669);
    EXPECT_FALSE(hasTemporaryFile(history()));
}

TEST_F(ScreenshotHistoryWrite, ADeferredWriteFailsWithTheWritesError)
{
    const auto result = service.deferredHistoryResult(std::make_shared<const QImage>(picture()), 2, std::nullopt, &lease);
    // The placeholder was filled by someone else in the meantime: it is kept.
    writeFile(result.url, "not empty");
    auto written = result.persistence->startTask();
    ASSERT_TRUE(runUntil([&] { return written.isSettled(); }));
    EXPECT_THROW(written.get(), ScreenshotError);
    EXPECT_EQ(readFile(result.url), "not empty");
    EXPECT_FALSE(hasTemporaryFile(history()));
}

TEST_F(ScreenshotHistoryWrite, ACapturedFileIsMovedInWithoutReplacingAnything)
{
    const auto tool = fileWith(folder / "tool output.png", "tool png");
    const auto moved = service.moveCapturedFileToHistory(tool, picture(), 2, &lease);
    EXPECT_EQ(moved, history() / "Kestrovane_2025-03-04_09-05-07.png");
    EXPECT_EQ(readFile(moved), "tool png");
    EXPECT_FALSE(std::filesystem::exists(tool));

    const auto again = fileWith(folder / "tool output.png", "second");
    EXPECT_EQ(service.moveCapturedFileToHistory(again, picture(), 2, &lease), history() / "Kestrovane_2025-03-04_09-05-07 2.png");
    EXPECT_EQ(readFile(moved), "tool png");
}

TEST_F(ScreenshotHistoryWrite, AFailedMoveRewritesThePictureAndRemovesTheCapturedFile)
{
    LoggedLines logged;
    const auto tool = fileWith(folder / "tool output.png", "tool png");
    fileSystem.fail(FileCall::renameNoReplace, EXDEV, 1, "tool output");
    const auto rewritten = service.moveCapturedFileToHistory(tool, picture(3, 3), 3, &lease);

    EXPECT_EQ(rewritten, history() / "Kestrovane_2025-03-04_09-05-07.png");
    const QImage read(QString::fromStdString(rewritten.string()));
    EXPECT_EQ(read.size(), QSize(3, 3));
    EXPECT_EQ(read.dotsPerMeterX(), 8504);
    EXPECT_FALSE(std::filesystem::exists(tool));
    const auto lines = logged.ofScreenshotService();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "Failed to move captured screenshot into History, falling back to rewrite: <private>");
    ASSERT_EQ(lines[0].fields.size(), 1u);
    EXPECT_EQ(lines[0].fields[0].second, redactedLogValue);
}

TEST_F(ScreenshotHistoryWrite, AFailedRewriteIsThrownAndKeepsTheCapturedFile)
{
    const auto tool = fileWith(folder / "tool output.png", "tool png");
    fileSystem.fail(FileCall::renameNoReplace, EXDEV, 1, "tool output");
    EXPECT_THROW(service.moveCapturedFileToHistory(tool, QImage(), 2, &lease), ScreenshotError);
    EXPECT_EQ(readFile(tool), "tool png");
    EXPECT_TRUE(namesIn(history()).empty());
}

}
