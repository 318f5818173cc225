#include "app/screenshots/output/tests/ScriptedPreviewPasteboard.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/screenshots/output/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "app/screenshots/output/tests/PreviewOutputTestSupport.h"
#include "app/screenshots/recognition/ScreenshotTextRecognitionError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/paths/Paths.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>

namespace kestrovane::screenshotPreviewTextRecognitionCoordinatorTests {

namespace {

using Coordinator = ScreenshotPreviewTextRecognitionCoordinator;
using Entry = ScreenshotPreviewStackStore::Entry;
using Outcome = ScreenshotPreviewTextRecognitionOutcome;
using Hint = TextRecognitionAvailabilityHint;

constexpr double patienceSeconds = std::chrono::duration<double>(test::patience).count();

using ScriptedPasteboard = test::ScriptedPreviewPasteboard;

// One answer of the recogniser: what it gives (or throws), once the gate opens.
struct Answer {
    std::function<std::string()> result;
    std::shared_future<void> gate;
};

// The front end of text recognition, answering each question from a queue in the order asked. Its
// questions run on the one worker, so the order is the order of the requests.
struct ScriptedRecognition {
    std::atomic<bool> available = true;
    std::atomic<bool> preparable = true;
    std::mutex mutex;
    std::deque<Answer> answers;
    std::vector<double> timeouts;
    std::atomic<int> questions = 0;

    void answer(std::function<std::string()> result, std::shared_future<void> gate = {})
    {
        std::lock_guard lock(mutex);
        answers.push_back({ std::move(result), std::move(gate) });
    }
    std::string ask(double timeout)
    {
        Answer next;
        {
            std::lock_guard lock(mutex);
            timeouts.push_back(timeout);
            if (answers.empty())
                throw ScreenshotTextRecognitionError::unavailable();
            next = std::move(answers.front());
            answers.pop_front();
        }
        ++questions;
        if (next.gate.valid())
            next.gate.wait();
        return next.result();
    }
    Coordinator::Recognition recognition()
    {
        return {
            .isAvailable = [this] { return available.load(); },
            .prepareForUserInitiatedRecognition = [this] { return preparable.load(); },
            .containsText = [this](const QImage&) { return ask(1.6) == "text"; },
            .recognizeText = [this](const QImage&, double timeout) { return ask(timeout); },
        };
    }
};

std::function<std::string()> gives(std::string text)
{
    return [text] { return text; };
}

template<typename E>
std::function<std::string()> throws(E error)
{
    return [error]() -> std::string { throw error; };
}

struct TextRecognitionTest : ::testing::Test {
    // Under the temporary folder the recovery lease trusts now: another case of this program may have
    // moved it for the rest of the run (see test::isolatedRecoveryLease).
    test::TemporaryDirectory folder { Paths::temporaryDirectory() };
    UserDefaults preferences { folder / "preferences.json" };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    WorkerPool workers { 1, "preview-text" };
    ScreenshotPreviewStackStore store;
    ScriptedPasteboard pasteboard;
    ScriptedRecognition recognizer;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    std::vector<Outcome> outcomes;
    NotificationCenter::Observation observation = notifications.addObserver(Coordinator::didFinishTextRecognitionNotification,
        [this](const std::any& object) { outcomes.push_back(std::any_cast<Outcome>(object)); });

    std::shared_ptr<Coordinator> make(SharedRecoveryProcessLease* lease = nullptr)
    {
        return Coordinator::make({
            .stackStore = store,
            .presentError = [this](const std::string& message) { messages.push_back(message); },
            .sharedRecoveryProcessLease = lease,
            .recognition = recognizer.recognition(),
            .pasteboard = pasteboard,
            .mainExecutor = executor,
            .workers = workers,
            .notifications = notifications,
            .reportFailure =
                [this](HandledDiagnostics::ScreenshotOperation operation, const std::exception_ptr& error) {
                    reports.push_back(std::string(rawValue(operation)) + " " + test::errorCode(error));
                },
        });
    }
    std::shared_ptr<Coordinator> coordinator = make();

    Entry push(MediaKind kind = MediaKind::screenshot, bool withImage = true)
    {
        Project project(Url::fileUrl((folder / "take.mov").string()), 1, preferences);
        project.mediaKind = kind;
        project.sourceImageURL = Url::fileUrl((folder / "missing.png").string());
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const auto picture = std::make_shared<const QImage>(image);
        return store.push(picture, withImage ? picture : nullptr, std::move(project), Entry::NoMedia {});
    }
    // The entry as the store holds it now.
    Entry current(const Entry& entry) const
    {
        for (const auto& stored : store.entries())
            if (stored.id == entry.id)
                return stored;
        throw std::logic_error("no such entry");
    }
    Hint hint(const Entry& entry) const { return current(entry).project.textRecognitionAvailabilityHint; }
    // Waits until the worker has answered everything asked so far and the answers are handled.
    void settle()
    {
        bool settled = false;
        workers.submit([this, &settled] { executor.post([&settled] { settled = true; }); });
        ASSERT_TRUE(executor.runUntil([&settled] { return settled; }, patienceSeconds));
        executor.runUntilIdle();
    }
    static Outcome outcome(const Entry& entry, bool copied, bool noTextFound, bool textUnavailable)
    {
        return { entry.id.string(), copied, noTextFound, textUnavailable };
    }
};

TEST_F(TextRecognitionTest, AScreenshotIsCheckedOnceAndAVideoNever)
{
    const auto video = push(MediaKind::video);
    const auto shot = push();
    recognizer.answer(gives("text"));
    coordinator->prepareRecognizedTextAvailability(video);
    coordinator->prepareRecognizedTextAvailability(shot);
    EXPECT_EQ(coordinator->runningAvailabilityCheckCount(), 1u);
    settle();
    EXPECT_EQ(recognizer.questions, 1);
    EXPECT_EQ(hint(shot), Hint::hasText);
    EXPECT_EQ(hint(video), Hint::unknown);
    EXPECT_EQ(coordinator->runningAvailabilityCheckCount(), 0u);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(TextRecognitionTest, AnAnsweredHintIsNotAskedAgainButAnUnavailableOneIs)
{
    struct Case {
        const char* name;
        std::function<std::string()> first;
        Hint afterFirst;
        int questionsAfterRefresh;
    };
    const std::vector<Case> cases {
        { "text found", gives("text"), Hint::hasText, 1 },
        { "no text", gives("none"), Hint::noText, 1 },
        { "service failed", throws(ScreenshotTextRecognitionError::unavailable()), Hint::unavailable, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recognizer.questions = 0;
        const auto shot = push();
        recognizer.answer(c.first);
        coordinator->prepareRecognizedTextAvailability(shot);
        settle();
        EXPECT_EQ(hint(shot), c.afterFirst);
        recognizer.answer(gives("text"));
        coordinator->prepareRecognizedTextAvailability(current(shot));
        settle();
        EXPECT_EQ(recognizer.questions, c.questionsAfterRefresh);
        std::lock_guard lock(recognizer.mutex);
        recognizer.answers.clear();
    }
}

TEST_F(TextRecognitionTest, WithRecognitionOffTheHintIsUnavailableAndCopyTextSaysSoWithoutAMessage)
{
    recognizer.available = false;
    recognizer.preparable = false;
    const auto shot = push();
    coordinator->prepareRecognizedTextAvailability(shot);
    EXPECT_EQ(hint(shot), Hint::unavailable);
    coordinator->copyRecognizedTextToClipboard(shot);
    executor.runUntilIdle();
    EXPECT_EQ(outcomes, std::vector { outcome(shot, false, false, true) });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(recognizer.questions, 0);
}

TEST_F(TextRecognitionTest, ACheckWithoutAFullImageIsUnavailable)
{
    const auto shot = push(MediaKind::screenshot, false);
    coordinator->prepareRecognizedTextAvailability(shot);
    EXPECT_EQ(hint(shot), Hint::unavailable);
    EXPECT_EQ(coordinator->runningAvailabilityCheckCount(), 0u);
}

TEST_F(TextRecognitionTest, TheTrimmedTextIsCopiedAndBlankTextLeavesTheClipboardAlone)
{
    struct Case {
        const char* name;
        std::string recognized;
        std::optional<std::string> clipboard;
        bool copied;
        bool noTextFound;
    };
    const std::vector<Case> cases {
        { "inner line feeds stay", "  \nFirst line\n\nSecond line \n\t", "First line\n\nSecond line", true, false },
        { "whitespace only", " \n\t \n", std::nullopt, false, true },
        { "nothing", "", std::nullopt, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard = {};
        outcomes.clear();
        const auto shot = push();
        recognizer.answer(gives(c.recognized));
        coordinator->copyRecognizedTextToClipboard(shot);
        EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), shot.id);
        settle();
        EXPECT_EQ(pasteboard.text, c.clipboard);
        EXPECT_EQ(pasteboard.clears, c.copied ? 1 : 0);
        EXPECT_EQ(outcomes, std::vector { outcome(shot, c.copied, c.noTextFound, false) });
        EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
    }
    EXPECT_EQ(recognizer.timeouts, std::vector<double>(3, Coordinator::copyTextTimeout));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(TextRecognitionTest, OnlyTheNewestCopyWrites)
{
    const auto first = push();
    const auto second = push();
    struct Case {
        const char* name;
        Entry earlier;
        Entry later;
    };
    for (const auto& c : std::vector<Case> { { "one card twice", first, first }, { "A then B", first, second } }) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        std::promise<void> release;
        recognizer.answer(gives("earlier"), release.get_future().share());
        recognizer.answer(gives("later"));
        coordinator->copyRecognizedTextToClipboard(c.earlier);
        coordinator->copyRecognizedTextToClipboard(c.later);
        release.set_value();
        settle();
        EXPECT_EQ(pasteboard.text, "later");
        EXPECT_EQ(outcomes, std::vector { outcome(c.later, true, false, false) });
        EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
    }
}

TEST_F(TextRecognitionTest, ConsumingACardCancelsItsCopyAndItsCheck)
{
    const auto shot = push();
    const auto other = push();
    std::promise<void> release;
    const auto gate = release.get_future().share();
    recognizer.answer(gives("text"), gate);
    recognizer.answer(gives("text"), gate);
    recognizer.answer(gives("text"), gate);
    coordinator->prepareRecognizedTextAvailability(shot);
    coordinator->prepareRecognizedTextAvailability(other);
    coordinator->copyRecognizedTextToClipboard(shot);
    coordinator->cancelTextRecognition(shot.id);
    EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
    EXPECT_EQ(coordinator->runningAvailabilityCheckCount(), 1u);
    release.set_value();
    settle();
    EXPECT_EQ(hint(shot), Hint::unknown);
    EXPECT_EQ(hint(other), Hint::hasText);
    EXPECT_EQ(pasteboard.text, std::nullopt);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(TextRecognitionTest, CancellingEverythingLeavesNoWorkAndNoOutcome)
{
    const auto shot = push();
    std::promise<void> release;
    recognizer.answer(gives("text"), release.get_future().share());
    recognizer.answer(gives("text"));
    coordinator->prepareRecognizedTextAvailability(shot);
    coordinator->copyRecognizedTextToClipboard(shot);
    coordinator->cancelAllTextRecognition();
    EXPECT_EQ(coordinator->runningAvailabilityCheckCount(), 0u);
    EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
    release.set_value();
    settle();
    EXPECT_EQ(hint(shot), Hint::unknown);
    EXPECT_EQ(pasteboard.text, std::nullopt);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(TextRecognitionTest, ATimeOutIsUnreportedAndAPausedServiceIsReported)
{
    struct Case {
        const char* name;
        std::function<std::string()> answer;
        std::vector<std::string> reports;
        bool notified;
    };
    const std::vector<Case> cases {
        { "time-out", throws(ScreenshotTextRecognitionError::timedOut()), {}, true },
        { "paused service", throws(ScreenshotTextRecognitionError::unavailable()),
            { "clipboard_copy textRecognition.unavailable" }, true },
        { "cancelled by the recogniser", throws(ScreenshotTextRecognitionError::cancelled()), {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        outcomes.clear();
        const auto shot = push();
        recognizer.answer(c.answer);
        coordinator->copyRecognizedTextToClipboard(shot);
        settle();
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(outcomes, c.notified ? std::vector { outcome(shot, false, false, true) } : std::vector<Outcome> {});
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(pasteboard.clears, 0);
    }
}

TEST_F(TextRecognitionTest, ARefusedWriteIsReportedAndShown)
{
    pasteboard.refuses = true;
    const auto shot = push();
    recognizer.answer(gives("Invoice 42"));
    coordinator->copyRecognizedTextToClipboard(shot);
    settle();
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy pasteboardWriteFailed" });
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy text from screenshot" });
    EXPECT_EQ(outcomes, std::vector { outcome(shot, false, false, false) });
}

TEST_F(TextRecognitionTest, ACardWithoutAFullImageIsReportedAndShown)
{
    const auto shot = push(MediaKind::screenshot, false);
    coordinator->copyRecognizedTextToClipboard(shot);
    executor.runUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string> { "clipboard_copy missingPreviewImage" });
    EXPECT_EQ(messages, std::vector<std::string> { "Couldn’t copy text from screenshot" });
    EXPECT_EQ(outcomes, std::vector { outcome(shot, false, false, true) });
    EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
}

TEST_F(TextRecognitionTest, ALeaseThatIsNotReadyShowsItsMessageAndEndsTheCardsRequest)
{
    SharedRecoveryProcessLease lease(folder.path(), "lease.lock");
    const std::string leaseMessage = test::refusalOf(lease);
    ASSERT_FALSE(leaseMessage.empty());
    coordinator = make(&lease);
    const auto shot = push();
    coordinator->copyRecognizedTextToClipboard(shot);
    executor.runUntilIdle();
    EXPECT_EQ(messages, std::vector { leaseMessage });
    EXPECT_EQ(outcomes, std::vector { outcome(shot, false, false, false) });
    EXPECT_EQ(recognizer.questions, 0);
    EXPECT_EQ(pasteboard.text, std::nullopt);
}

TEST_F(TextRecognitionTest, AReadyLeaseLetsTheCopyThroughBeforeAndAfterRecognition)
{
    SharedRecoveryProcessLease lease(folder / "lease", SharedRecoveryProcessLease::sharedLockFilename);
    lease.start([] { }).wait();
    ASSERT_NO_THROW(lease.requireReadyForNewOperation());
    coordinator = make(&lease);
    const auto shot = push();
    recognizer.answer(gives("Ready"));
    coordinator->copyRecognizedTextToClipboard(shot);
    settle();
    EXPECT_EQ(pasteboard.text, "Ready");
    EXPECT_EQ(outcomes, std::vector { outcome(shot, true, false, false) });
    EXPECT_TRUE(messages.empty());
}

TEST_F(TextRecognitionTest, AVideoIsNeverCopiedAsText)
{
    const auto video = push(MediaKind::video);
    coordinator->copyRecognizedTextToClipboard(video);
    executor.runUntilIdle();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(coordinator->textRecognitionTaskEntryID(), std::nullopt);
}

TEST_F(TextRecognitionTest, AGoneCoordinatorsJobsEndWithoutEffect)
{
    const auto shot = push();
    std::promise<void> release;
    recognizer.answer(gives("text"), release.get_future().share());
    recognizer.answer(gives("copied"));
    coordinator->prepareRecognizedTextAvailability(shot);
    coordinator->copyRecognizedTextToClipboard(shot);
    coordinator.reset();
    release.set_value();
    settle();
    EXPECT_EQ(hint(shot), Hint::unknown);
    EXPECT_EQ(pasteboard.text, std::nullopt);
    EXPECT_TRUE(outcomes.empty());
}

}

}
