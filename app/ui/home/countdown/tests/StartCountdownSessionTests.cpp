#include "app/ui/home/overlay/OverlayBackdrop.h"
#include "app/ui/home/overlay/OverlayKeyMonitor.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/overlay/tests/OverlayApplicationEnvironment.h"
#include "app/ui/home/countdown/RecordingStartCountdownSession.h"
#include "app/ui/home/countdown/ScreenshotStartCountdownSession.h"
#include "app/ui/home/countdown/StartCountdownOverlay.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/Clock.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::startCountdownSessionTests {

// Reduced motion or not, as the test says.
class FixedMotion final : public MotionPreferences::Source {
public:
    explicit FixedMotion(bool reduce) : m_reduce(reduce) { }
    std::optional<bool> answer() const override { return m_reduce; }

private:
    bool m_reduce;
};

// The answers a run gave, and whether its panel was still there when it answered.
struct Answers {
    std::vector<bool> values;
    std::vector<bool> panelUpAtAnswer;

    StartCountdownSession::Completion completion(const StartCountdownSession& session)
    {
        return [this, &session](bool proceed) {
            values.push_back(proceed);
            panelUpAtAnswer.push_back(session.panel() != nullptr);
        };
    }
};

enum class Kind { recording, screenshot };

struct CountdownTest : ::testing::Test {
    static constexpr std::uint32_t knownDisplay = 7;

    ManualClock clock;
    MainExecutor executor { clock };
    OverlayKeyMonitor keyMonitor;
    MotionPreferences motion = makeMotion(false);
    // A text field with the focus, where keys that pass through arrive.
    QLineEdit field;

    CountdownTest()
    {
        field.setObjectName("countdownTests_field");
        field.show();
        field.activateWindow();
        field.setFocus();
    }

    static MotionPreferences makeMotion(bool reduce)
    {
        std::vector<std::unique_ptr<MotionPreferences::Source>> sources;
        sources.push_back(std::make_unique<FixedMotion>(reduce));
        return MotionPreferences(std::move(sources));
    }

    StartCountdownSession::Services services(const MotionPreferences* motionPreferences = nullptr)
    {
        return { .executor = &executor,
            .screenForDisplay = [](std::uint32_t display) { return display == knownDisplay ? QGuiApplication::primaryScreen() : nullptr; },
            .backdrop = std::make_shared<const OverlayBackdrop>([] { return false; },
                [](const QRect& pixels) {
                    QImage still(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                    still.fill(QColor(40, 90, 140));
                    return still;
                }),
            .keyMonitor = &keyMonitor,
            .motion = motionPreferences ? motionPreferences : &motion };
    }

    std::unique_ptr<StartCountdownSession> make(Kind kind, const MotionPreferences* motionPreferences = nullptr)
    {
        if (kind == Kind::recording)
            return std::make_unique<RecordingStartCountdownSession>(services(motionPreferences));
        return std::make_unique<ScreenshotStartCountdownSession>(services(motionPreferences));
    }

    // In half seconds, so that every wait that falls due runs before the clock moves on.
    void advance(double seconds)
    {
        for (; seconds > 0; seconds -= 0.5) {
            clock.advance(std::min(seconds, 0.5));
            executor.runUntilIdle();
        }
    }

    static StartCountdownOverlay* overlay(const StartCountdownSession& session)
    {
        return session.panel() ? session.panel()->findChild<StartCountdownOverlay*>("startCountdown_overlay") : nullptr;
    }

    static void expectIdle(const StartCountdownSession& session, const OverlayKeyMonitor& monitor)
    {
        EXPECT_FALSE(session.isCounting());
        EXPECT_EQ(session.panel(), nullptr);
        EXPECT_FALSE(session.hasCancelMonitor());
        EXPECT_EQ(monitor.filterCount(), 0u);
    }
};

const std::vector<std::pair<const char*, Kind>> bothKinds { { "recording", Kind::recording }, { "screenshot", Kind::screenshot } };

TEST_F(CountdownTest, ShowsEachNumberForOneSecondAndAnswersTrueAfterTheLastWithThePanelGone)
{
    for (const auto& [name, kind] : bothKinds) {
        SCOPED_TRACE(name);
        auto session = make(kind);
        Answers answers;
        session->run(3, knownDisplay, {}, answers.completion(*session));

        ASSERT_NE(session->panel(), nullptr);
        EXPECT_TRUE(session->panel()->isVisible());
        EXPECT_EQ(session->panel()->geometry(), QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(session->panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(session->hasCancelMonitor());
        ASSERT_NE(overlay(*session), nullptr);
        EXPECT_EQ(overlay(*session)->caption().toStdString(), kind == Kind::recording ? "Recording in" : "Screenshot in");

        const std::vector<std::string> shown { "3", "3", "2", "2", "1", "1" };
        for (std::size_t half = 0; half < shown.size(); ++half) {
            SCOPED_TRACE(half);
            ASSERT_NE(overlay(*session), nullptr);
            EXPECT_EQ(overlay(*session)->numberText().toStdString(), shown[half]);
            EXPECT_TRUE(answers.values.empty());
            advance(0.5);
        }
        EXPECT_EQ(answers.values, std::vector<bool> { true });
        EXPECT_EQ(answers.panelUpAtAnswer, std::vector<bool> { false });
        expectIdle(*session, keyMonitor);
        advance(5);
        EXPECT_EQ(answers.values.size(), 1u);
    }
}

TEST_F(CountdownTest, ANoteStandsUnderTheNumberForTheWholeRunAndNoneWithoutOne)
{
    const std::string note = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator or bring Kestrovane forward (start "
                             "kestrovane again) to show the recording bar.";
    auto session = make(Kind::recording);
    Answers answers;
    session->run(3, knownDisplay, {}, answers.completion(*session), note);
    ASSERT_NE(overlay(*session), nullptr);
    auto* label = overlay(*session)->findChild<QLabel*>("startCountdown_note");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), note);
    EXPECT_TRUE(label->isVisibleTo(overlay(*session)));
    // Under the number and the hint, on the screen, wide enough for its words.
    EXPECT_GT(label->geometry().top(), overlay(*session)->height() / 2);
    EXPECT_LE(label->geometry().bottom(), overlay(*session)->height());
    EXPECT_GE(label->width(), 320);
    advance(2);
    ASSERT_NE(overlay(*session), nullptr);
    EXPECT_EQ(overlay(*session)->note().toStdString(), note);
    advance(1);
    EXPECT_EQ(answers.values, std::vector<bool> { true });

    session->run(3, knownDisplay, {}, answers.completion(*session));
    ASSERT_NE(overlay(*session), nullptr);
    EXPECT_EQ(overlay(*session)->findChild<QLabel*>("startCountdown_note"), nullptr);
    session->cancel();
    executor.runUntilIdle();
}

TEST_F(CountdownTest, ADelayThatShowsNoCountdownAnswersTrueAtOnceAndLeavesARunningOneAlone)
{
    for (const auto& [name, kind] : bothKinds) {
        auto session = make(kind);
        Answers running;
        session->run(5, knownDisplay, {}, running.completion(*session));
        OverlayPanel* panel = session->panel();
        ASSERT_NE(panel, nullptr);
        for (const int delay : { 0, -3, 4, 1, 6 }) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(delay));
            Answers immediate;
            session->run(delay, knownDisplay, {}, immediate.completion(*session));
            EXPECT_EQ(immediate.values, std::vector<bool> { true });
            EXPECT_EQ(session->panel(), panel);
            EXPECT_EQ(session->remainingSeconds(), 5);
            EXPECT_TRUE(session->hasCancelMonitor());

            auto idle = make(kind);
            Answers alone;
            idle->run(delay, knownDisplay, {}, alone.completion(*idle));
            EXPECT_EQ(alone.values, std::vector<bool> { true });
            EXPECT_EQ(idle->panel(), nullptr);
            EXPECT_FALSE(idle->isCounting());
        }
        advance(5);
        EXPECT_EQ(running.values, std::vector<bool> { true });
    }
}

TEST_F(CountdownTest, EveryCancelPathAnswersFalseOnceAndTakesThePanelAndTheKeyFilter)
{
    struct Case {
        const char* name;
        std::function<void(CountdownTest&, StartCountdownSession&, std::stop_source&)> cancel;
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](CountdownTest& test, StartCountdownSession&, std::stop_source&) { QTest::keyClick(&test.field, key, modifiers); };
    };
    const std::vector<Case> cases {
        { "Escape", press(Qt::Key_Escape, Qt::NoModifier) },
        { "Ctrl+W", press(Qt::Key_W, Qt::ControlModifier) },
        { "Ctrl+Shift+W", press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier) },
        { "Super+W", press(Qt::Key_W, Qt::MetaModifier) },
        { "cancel()", [](CountdownTest&, StartCountdownSession& session, std::stop_source&) { session.cancel(); } },
        { "the awaiting caller stopped", [](CountdownTest&, StartCountdownSession&, std::stop_source& source) { source.request_stop(); } },
        { "the caller stopped from another thread",
            [](CountdownTest&, StartCountdownSession&, std::stop_source& source) { std::thread([&source] { source.request_stop(); }).join(); } },
    };
    for (const auto& [kindName, kind] : bothKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kindName) + ": " + c.name);
            auto session = make(kind);
            std::stop_source source;
            Answers answers;
            session->run(3, knownDisplay, source.get_token(), answers.completion(*session));
            advance(1);
            ASSERT_EQ(session->remainingSeconds(), 2);
            field.clear();

            c.cancel(*this, *session, source);
            executor.runUntilIdle();

            EXPECT_EQ(answers.values, std::vector<bool> { false });
            EXPECT_EQ(answers.panelUpAtAnswer, std::vector<bool> { false });
            expectIdle(*session, keyMonitor);
            // The cancel key went no further than the countdown.
            EXPECT_EQ(field.text().toStdString(), "");
            advance(5);
            EXPECT_EQ(answers.values.size(), 1u);
        }
    }
}

TEST_F(CountdownTest, ASecondRunEndsTheFirstWhichAnswersFalseAndCountsFromTheNewDelay)
{
    auto session = make(Kind::screenshot);
    Answers first;
    Answers second;
    session->run(5, knownDisplay, {}, first.completion(*session));
    advance(2);
    session->run(3, knownDisplay, {}, second.completion(*session));
    ASSERT_NE(overlay(*session), nullptr);
    EXPECT_EQ(overlay(*session)->numberText().toStdString(), "3");
    executor.runUntilIdle();
    EXPECT_EQ(first.values, std::vector<bool> { false });
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(keyMonitor.filterCount(), 1u);
    advance(2.5);
    EXPECT_TRUE(second.values.empty());
    advance(0.5);
    EXPECT_EQ(second.values, std::vector<bool> { true });
    EXPECT_EQ(first.values.size(), 1u);
    expectIdle(*session, keyMonitor);
}

TEST_F(CountdownTest, OtherKeysReachTheFocusedWidgetAndCancelKeysReachNoShortcut)
{
    int shortcutFired = 0;
    // Application-wide, as a menu's Close: the countdown's panel takes the activation from the field's window.
    QShortcut closeShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W), &field);
    closeShortcut.setContext(Qt::ApplicationShortcut);
    QObject::connect(&closeShortcut, &QShortcut::activated, [&shortcutFired] { ++shortcutFired; });

    auto session = make(Kind::recording);
    Answers answers;
    session->run(5, knownDisplay, {}, answers.completion(*session));
    field.clear();
    QTest::keyClicks(&field, "ab");
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
    executor.runUntilIdle();
    EXPECT_EQ(field.text().toStdString(), "ab");
    EXPECT_TRUE(session->isCounting());

    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier);
    executor.runUntilIdle();
    EXPECT_EQ(shortcutFired, 0);
    EXPECT_EQ(answers.values, std::vector<bool> { false });

    // Once idle, the keys are the application's again.
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(shortcutFired, 1);
}

TEST_F(CountdownTest, AnAlreadyStoppedCallerEndsAScreenshotAtOnceButARecordingOnlyAfterShowingIt)
{
    std::stop_source source;
    source.request_stop();

    auto screenshot = make(Kind::screenshot);
    Answers shot;
    screenshot->run(3, knownDisplay, source.get_token(), shot.completion(*screenshot));
    EXPECT_EQ(shot.values, std::vector<bool> { false });
    expectIdle(*screenshot, keyMonitor);

    auto recording = make(Kind::recording);
    Answers recorded;
    recording->run(3, knownDisplay, source.get_token(), recorded.completion(*recording));
    EXPECT_NE(recording->panel(), nullptr);
    EXPECT_TRUE(recorded.values.empty());
    executor.runUntilIdle();
    EXPECT_EQ(recorded.values, std::vector<bool> { false });
    expectIdle(*recording, keyMonitor);
}

TEST_F(CountdownTest, TheRecordingAndTheScreenshotCountdownsNeverEndEachOther)
{
    auto recording = make(Kind::recording);
    auto screenshot = make(Kind::screenshot);
    Answers recorded;
    Answers shot;
    recording->run(3, knownDisplay, {}, recorded.completion(*recording));
    screenshot->run(5, knownDisplay, {}, shot.completion(*screenshot));
    screenshot->cancel();
    executor.runUntilIdle();
    EXPECT_EQ(shot.values, std::vector<bool> { false });
    EXPECT_TRUE(recording->isCounting());
    EXPECT_NE(recording->panel(), nullptr);
    advance(3);
    EXPECT_EQ(recorded.values, std::vector<bool> { true });

    // cancel() of an idle session changes nothing.
    screenshot->cancel();
    executor.runUntilIdle();
    EXPECT_EQ(shot.values.size(), 1u);
}

TEST_F(CountdownTest, AnUnknownDisplayFallsBackToTheMainScreen)
{
    auto session = make(Kind::screenshot);
    Answers answers;
    session->run(3, 4242, {}, answers.completion(*session));
    ASSERT_NE(session->panel(), nullptr);
    EXPECT_EQ(session->panel()->targetScreen(), QGuiApplication::primaryScreen());
    session->cancel();
    executor.runUntilIdle();
}

TEST_F(CountdownTest, ASessionDestroyedMidRunLetsItsPanelAndFilterGoAndAnswersFalse)
{
    auto session = make(Kind::recording);
    std::vector<bool> values;
    session->run(5, knownDisplay, {}, [&values](bool proceed) { values.push_back(proceed); });
    QPointer<OverlayPanel> panel = session->panel();
    ASSERT_TRUE(panel);
    session.reset();
    EXPECT_FALSE(panel);
    EXPECT_EQ(keyMonitor.filterCount(), 0u);
    executor.runUntilIdle();
    EXPECT_EQ(values, std::vector<bool> { false });
    advance(6);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(CountdownTest, TheNumberRollsInWithThePopSpringUnlessMotionIsReduced)
{
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce ? "reduced" : "full motion");
        const auto preferences = makeMotion(reduce);
        auto session = make(Kind::recording, &preferences);
        Answers answers;
        session->run(3, knownDisplay, {}, answers.completion(*session));
        ASSERT_NE(overlay(*session), nullptr);
        EXPECT_FALSE(overlay(*session)->isTransitioning());
        advance(1);
        EXPECT_EQ(overlay(*session)->numberText().toStdString(), "2");
        EXPECT_EQ(overlay(*session)->isTransitioning(), !reduce);
        session->cancel();
        executor.runUntilIdle();
    }
}

TEST_F(CountdownTest, TheOverlayReadsAsOneElementWithCaptionNumberAndHint)
{
    auto session = make(Kind::screenshot);
    Answers answers;
    session->run(5, knownDisplay, {}, answers.completion(*session));
    StartCountdownOverlay* view = overlay(*session);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), "Screenshot in");
    EXPECT_EQ(element->text(QAccessible::Value).toStdString(), "5");
    EXPECT_EQ(element->text(QAccessible::Description).toStdString(), "Esc to cancel");
    advance(1);
    EXPECT_EQ(element->text(QAccessible::Value).toStdString(), "4");
    session->cancel();
    executor.runUntilIdle();
}

TEST(CountdownPolicies, DifferOnlyInCaptionAndTheCallerRule)
{
    const auto recording = RecordingStartCountdownSession::countdownPolicy();
    const auto screenshot = ScreenshotStartCountdownSession::countdownPolicy();
    EXPECT_EQ(recording.caption, "Recording in");
    EXPECT_EQ(screenshot.caption, "Screenshot in");
    EXPECT_EQ(recording.acceptedDelays, (std::vector<int> { 0, 3, 5 }));
    EXPECT_EQ(screenshot.acceptedDelays, (std::vector<int> { 0, 3, 5 }));
    EXPECT_FALSE(recording.requiresLiveCaller);
    EXPECT_TRUE(screenshot.requiresLiveCaller);
    EXPECT_EQ(&RecordingStartCountdownSession::shared(), &RecordingStartCountdownSession::shared());
    EXPECT_NE(static_cast<StartCountdownSession*>(&RecordingStartCountdownSession::shared()),
        static_cast<StartCountdownSession*>(&ScreenshotStartCountdownSession::shared()));
}

}
