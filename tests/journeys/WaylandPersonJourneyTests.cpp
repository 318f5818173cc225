// The person's first launch, a screen recording and a screenshot on a Wayland desktop: a headless sway whose
// XWayland the application is a client of, its screen reached only through the desktop portal.

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/ScreenCastSession.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/support/PipeWireTestProducer.h"
#include "tests/support/ScriptedDesktopPortal.h"
#include "tests/support/TemporaryDirectory.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::waylandPersonJourneyTests {
namespace {

using test::JourneyDesktop;
using test::JourneyDesktopKind;
using test::rectOf;
using Widget = nlohmann::json;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
// How far a colour may stray through the encoder and the scaling of a view, per channel.
constexpr int colourTolerance = 40;

// A picture of two colours, its left half of one and its right half of the other.
struct Halves {
    std::uint32_t left;
    std::uint32_t right;
};
// What the screen shows when the recording starts, and from its third second on.
constexpr Halves firstPicture { 0xC83C28, 0x2850C8 };
constexpr Halves laterPicture { 0x28B450, 0xDCC832 };
// What the Screenshot portal hands out: colours the screen never showed.
constexpr Halves screenshotPicture { 0x9030A0, 0x30A0A0 };

QColor colourOf(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The part of each half, around its middle, that the halves are read in: clear of the edges, where a
// card's rounded corners or a scaled picture's seam lie.
std::pair<QRect, QRect> halvesOf(const QRect& area)
{
    const QSize size(area.width() / 6, area.height() / 4);
    const auto around = [&](int x) { return QRect(QPoint(x - size.width() / 2, area.center().y() - size.height() / 2), size); };
    return { around(area.left() + area.width() / 4), around(area.left() + area.width() * 3 / 4) };
}

// Whether the picture's area shows the halves: most of each half's middle in its colour.
bool shows(const QImage& picture, const QRect& area, const Halves& halves, double share = 0.9)
{
    const auto [left, right] = halvesOf(area);
    return test::shareOfColour(picture, left, colourOf(halves.left), colourTolerance) >= share
        && test::shareOfColour(picture, right, colourOf(halves.right), colourTolerance) >= share;
}

// What the picture's area shows in each half's middle, for a failure's message.
std::string describe(const QImage& picture, const QRect& area)
{
    const auto [left, right] = halvesOf(area);
    return "left half " + picture.pixelColor(left.center()).name().toStdString() + ", right half "
        + picture.pixelColor(right.center()).name().toStdString();
}

// The seconds of an elapsed time the recording bar's status reads out as "MM:SS"; nothing for any other text.
std::optional<int> elapsedSeconds(const Widget& status)
{
    const auto shown = status.value("accessibleName", std::string());
    if (shown.size() != 5 || shown[2] != ':'
        || !std::all_of(shown.begin(), shown.end(), [](char character) { return character == ':' || std::isdigit(static_cast<unsigned char>(character)); }))
        return std::nullopt;
    return std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3, 2));
}

// The first PNG that appears in the folders and reads as a whole picture.
std::optional<QImage> waitForNewPicture(const std::vector<std::filesystem::path>& folders)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        std::error_code error;
        for (const auto& folder : folders) {
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (entry.path().extension() != ".png")
                    continue;
                QImage picture(QString::fromStdString(entry.path().string()), "PNG");
                if (!picture.isNull())
                    return picture.convertToFormat(QImage::Format_RGB32);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// What the desktop's screen shows, as the journey sets it: the compositor's screen cast goes on sending
// pictures while it shows the same, as a screen's clock or cursor keeps one changing.
class JourneyScreen {
public:
    virtual ~JourneyScreen() = default;
    virtual void show(const Halves&) = 0;
    // Readies what the next display screenshot takes; what it is to show.
    virtual Halves prepareScreenshot() = 0;
    // Checks of the desktop's side of the grant after the step; none where the desktop keeps its own counsel.
    virtual void expectGrantedOnce(const std::string&) { }
    // Checks of a frame of the recording beyond the halves: what else the screen showed then.
    virtual void expectInFrame(const QImage&, const std::string&) { }
    // Puts the pointer there (screen pixels), as a person's hand does.
    virtual void movePointer(JourneyDesktop& desktop, QPoint at) { desktop.movePointer(at.x(), at.y()); }
    // Whether the desktop describes the pointer apart from the pictures from the next cast on, where the
    // journey decides it; false where the desktop only draws it in.
    virtual bool describesPointer(bool) { return false; }
    // Waits until the desktop casts the screen for the application, where the journey can tell; true when it does.
    virtual bool waitForCast() { return true; }
    // Whether the pointer in the casts is where movePointer put it, so that a movie can be checked for it.
    virtual bool placesPointer() const { return false; }
};

// The journey's own portal on the session bus: its ScreenCast hands out a test producer's node, drawn
// with the halves about thirty times a second; its Screenshot hands out a file of other colours.
class ScriptedScreen final : public JourneyScreen {
public:
    // `adjust` changes the portal's script before it starts: what else the desktop offers.
    explicit ScriptedScreen(JourneyDesktop& desktop, const std::function<void(test::ScriptedDesktopPortal::Script&)>& adjust = {})
        : m_producer(desktop.pipeWire().connect(), screenWidth, screenHeight)
    {
        const auto node = m_producer.nodeID();
        if (!node)
            return;
        test::ScriptedDesktopPortal::Script script;
        script.offersScreenshot = true;
        script.nodeID = *node;
        script.size = { screenWidth, screenHeight };
        const auto* session = &desktop.pipeWire();
        script.remote = [session] { return session->connect(); };
        script.screenshotURI = "file://" + screenshotFile().string();
        if (adjust)
            adjust(script);
        m_script = script;
        m_portal.emplace(desktop.busAddress(), script);
        m_painter = std::jthread([this](std::stop_token stop) {
            for (int step = 0; !stop.stop_requested(); ++step) {
                Halves halves;
                QPoint pointer;
                {
                    std::lock_guard guard(m_lock);
                    halves = m_shown;
                    pointer = m_pointer;
                }
                // The pointer as the cast was asked for it: described beside the pictures, or drawn into them.
                const auto modes = m_portal->observed().cursorModes;
                const bool drawnIn = !modes.empty() && modes.back() == 2;
                const auto at = std::pair { pointer.x(), pointer.y() };
                // Nothing streams while no cast is open: the producer refuses at once.
                if (!m_producer.draw({ .rgb = halves.left,
                        .rightHalfRgb = halves.right,
                        .cursor = drawnIn ? std::nullopt : std::optional(at),
                        .cursorShape = drawnIn || step % 30 ? std::nullopt : std::optional(std::pair { 16, 24 }),
                        .drawnCursor = drawnIn ? std::optional(at) : std::nullopt }))
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }
    bool ready() const { return m_portal.has_value(); }

    void show(const Halves& halves) override
    {
        std::lock_guard guard(m_lock);
        m_shown = halves;
    }

    Halves prepareScreenshot() override
    {
        // The portal writes its file for each screenshot, and the application removes it once read.
        QImage picture(screenWidth, screenHeight, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, screenWidth / 2, screenHeight, colourOf(screenshotPicture.left));
        painter.fillRect(screenWidth / 2, 0, screenWidth - screenWidth / 2, screenHeight, colourOf(screenshotPicture.right));
        painter.end();
        EXPECT_TRUE(picture.save(QString::fromStdString(screenshotFile().string()), "PNG"));
        return screenshotPicture;
    }

    void expectGrantedOnce(const std::string& when) override
    {
        const auto observed = m_portal->observed();
        EXPECT_EQ(observed.dialogs, 1) << "the portal's dialog was asked " << observed.dialogs << " times " << when;
        ASSERT_FALSE(observed.restoreTokensGiven.empty()) << "no screen cast was started " << when;
        EXPECT_EQ(observed.restoreTokensGiven.front(), std::nullopt) << "the first cast had a restore token before any grant";
        if (observed.restoreTokensGiven.size() > 1) {
            EXPECT_TRUE(observed.restoreTokensGiven.back().has_value()) << "the last cast " << when << " did not give back the grant's restore token";
        }
    }

    int screenshotsTaken() const { return m_portal->observed().screenshots; }
    test::ScriptedDesktopPortal& portal() { return *m_portal; }

    void movePointer(JourneyDesktop&, QPoint at) override
    {
        std::lock_guard guard(m_lock);
        m_pointer = at;
    }

    bool placesPointer() const override { return true; }

    bool waitForCast() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_portal->openSessions() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return m_portal->openSessions() > 0;
    }

    bool describesPointer(bool metadata) override
    {
        // A wlroots desktop's modes where it does not: hidden or drawn in.
        m_script.cursorModes = metadata ? 1 | 2 | 4 : 1 | 2;
        m_portal->setScript(m_script);
        return metadata;
    }

private:
    std::filesystem::path screenshotFile() const { return m_folder.path() / "portal-screenshot.png"; }

    test::TemporaryDirectory m_folder;
    test::PipeWireTestProducer m_producer;
    test::ScriptedDesktopPortal::Script m_script;
    std::optional<test::ScriptedDesktopPortal> m_portal;
    std::mutex m_lock;
    Halves m_shown = firstPicture;
    QPoint m_pointer { screenWidth / 2, screenHeight / 2 };
    // Last: it stops, and is joined, before what it draws with goes.
    std::jthread m_painter;
};

// The real desktop portal's wlroots backend casts what sway shows: its background, painted in the
// left half's colour (a background has one), and the desktop's two animated clients, a Wayland one and
// an X one in its corners, which keep pictures coming.
class SwayScreen final : public JourneyScreen {
public:
    explicit SwayScreen(JourneyDesktop& desktop)
        : m_desktop(desktop)
    {
        show(firstPicture);
    }
    void show(const Halves& halves) override
    {
        EXPECT_TRUE(m_desktop.sway().paint(halves.left)) << "sway did not paint its background";
    }

    Halves prepareScreenshot() override
    {
        const Halves shot { screenshotPicture.left, screenshotPicture.left };
        show(shot);
        // The screenshot is a picture of the cast, taken at once: sway is to show the new background first,
        // here read above the toolbar and between the clients.
        const QRect clear(screenWidth / 4, screenHeight / 20, screenWidth / 2, screenHeight / 4);
        EXPECT_TRUE(test::waitForPicture(m_desktop, "screenshot-background",
            [&](const QImage& shown) { return test::shareOfColour(shown, clear, colourOf(shot.left), colourTolerance) >= 0.9; }))
            << "sway never showed the screenshot's background";
        return shot;
    }

    void expectInFrame(const QImage& frame, const std::string& when) override
    {
        const auto [wayland, x] = test::HeadlessSwayDesktop::animatedClientAreas(screenWidth, screenHeight);
        const double scale = static_cast<double>(frame.height()) / screenHeight;
        for (const auto& [client, area] : { std::pair { "Wayland", wayland }, std::pair { "X", x } }) {
            const QRect shown(qRound(area.x * scale), qRound(area.y * scale), qRound(area.width * scale), qRound(area.height * scale));
            // Each client draws its own picture over most of its window; the background shows around it.
            EXPECT_LT(test::shareOfColour(frame, shown, colourOf(firstPicture.left), colourTolerance)
                    + test::shareOfColour(frame, shown, colourOf(laterPicture.left), colourTolerance),
                0.5)
                << "the " << client << " client is not in the movie " << when << ": its window shows " << test::JourneyScreenLook::of(frame, shown).describe();
        }
    }

private:
    JourneyDesktop& m_desktop;
};

// The centre of the pointer in a movie's frame: of the pixels of its content (the halves' bounding box, its
// rounded corners and edges left out) those of neither half's colour, drawn by the desktop into the
// pictures or by the editor from the cursor track, as a share of the content's width and height; nothing
// where hardly any are.
std::optional<QPointF> pointerIn(const QImage& frame, const Halves& halves)
{
    const auto near = [](QColor shown, std::uint32_t rgb) {
        const QColor wanted = colourOf(rgb);
        return std::abs(shown.red() - wanted.red()) <= colourTolerance && std::abs(shown.green() - wanted.green()) <= colourTolerance
            && std::abs(shown.blue() - wanted.blue()) <= colourTolerance;
    };
    QRect content;
    for (int y = 0; y < frame.height(); y += 2) {
        for (int x = 0; x < frame.width(); x += 2) {
            const QColor shown = frame.pixelColor(x, y);
            if (near(shown, halves.left) || near(shown, halves.right))
                content |= QRect(x, y, 1, 1);
        }
    }
    if (content.width() < 60 || content.height() < 60)
        return std::nullopt;
    const QRect inner = content.adjusted(content.width() * 6 / 100, content.height() * 6 / 100, -content.width() * 6 / 100, -content.height() * 6 / 100);
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QColor shown = frame.pixelColor(x, y);
            if (near(shown, halves.left) || near(shown, halves.right))
                continue;
            sumX += x;
            sumY += y;
            ++count;
        }
    }
    if (count < 20)
        return std::nullopt;
    return QPointF((sumX / count - content.left()) / content.width(), (sumY / count - content.top()) / content.height());
}

// What the countdown says before a recording whose bar stays away, in its parts: how to stop without it.
constexpr const char* stopSentenceStart = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator";
constexpr const char* stopSentenceEnd = "bring Kestrovane forward (start kestrovane again) to show the recording bar.";

// How many recordings the application's log says have started.
int recordingsStarted(JourneyDesktop& desktop)
{
    std::ifstream log(desktop.outputFolder() / "application.log");
    int started = 0;
    for (std::string line; std::getline(log, line);)
        started += line.find("Recording started: ") != std::string::npos;
    return started;
}

// A recording on the desktop's one screen, after its start: the countdown says how to stop; once the
// recording runs (its log says so after `startedBefore` others), nothing of ours stands where the recording
// bar would, for a while; Kestrovane launched again brings the bar there, drawn, the same look at the same
// place now finding it. Answers once the bar reads `seconds`, with where it stood and how it looked.
struct ShownBar {
    QRect rect;
    QImage picture;
};
void expectNoBarUntilBroughtForward(JourneyDesktop& desktop, JourneyScreen& screen, const std::string& step, int seconds, int startedBefore, ShownBar& shown)
{
    auto& driver = desktop.driver();
    const auto note = driver.waitFor("startCountdown_note");
    ASSERT_TRUE(note) << "the countdown did not say how to stop; shown: " << driver.shownNames();
    const auto said = note->value("text", std::string());
    EXPECT_TRUE(said.starts_with(stopSentenceStart) && said.ends_with(stopSentenceEnd)) << said;
    test::expectDrawn(desktop, step + "-countdown", "startCountdown_note");
    ASSERT_TRUE(driver.waitUntilGone("startCountdown_note"));
    ASSERT_TRUE(screen.waitForCast()) << "the desktop never cast the screen";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (recordingsStarted(desktop) <= startedBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(recordingsStarted(desktop), startedBefore) << "the recording never started";
    // The person watches it record for a moment: the movie's first second is of the screen without the bar.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(driver.find("recordingOverlay_root").empty()) << "the recording bar shows on the recorded screen";
    const QImage withoutBar = test::grab(desktop, step + "-no-bar");

    ASSERT_EQ(desktop.launchAgain(step + "-launch-again"), 0) << "the second launch did not hand over";
    const auto status = driver.waitFor("recordingOverlay_status", [&](const Widget& shown) { return elapsedSeconds(shown) >= seconds; });
    ASSERT_TRUE(status) << "Kestrovane launched again did not bring the recording bar forward; shown: " << driver.shownNames();
    const auto shownBar = test::shownRect(desktop, "recordingOverlay_root");
    ASSERT_TRUE(shownBar);
    const QRect bar = *shownBar;
    const auto withBar = test::expectDrawn(desktop, step + "-bar-forward", "recordingOverlay_root");
    ASSERT_TRUE(withBar);
    shown = { bar, withBar->copy(bar) };
    EXPECT_TRUE(test::JourneyScreenLook::of(*withBar, bar).drawn()) << test::JourneyScreenLook::of(*withBar, bar).describe();
    EXPECT_FALSE(test::JourneyScreenLook::of(withoutBar, bar).drawn())
        << "while recording, where the bar stands once brought forward, the screen showed " << test::JourneyScreenLook::of(withoutBar, bar).describe();
}

// A frame of the movie of `recorded` (screen pixels) from before the bar was brought forward: where the bar
// then stood, the movie shows something else than the bar as the screen showed it then.
void expectNoBarInFrame(const QImage& frame, const QRect& recorded, const ShownBar& bar, const std::string& when)
{
    const double scaleX = static_cast<double>(frame.width()) / recorded.width();
    const double scaleY = static_cast<double>(frame.height()) / recorded.height();
    const QRect mapped(qRound((bar.rect.x() - recorded.x()) * scaleX), qRound((bar.rect.y() - recorded.y()) * scaleY), qRound(bar.rect.width() * scaleX),
        qRound(bar.rect.height() * scaleY));
    ASSERT_TRUE(frame.rect().contains(mapped)) << "the bar stood outside the recording";
    const QImage barAsRecorded = bar.picture.scaled(mapped.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(frame.format());
    // The bar's plate and buttons against whatever the screen shows: far apart unless the bar is there.
    EXPECT_GT(test::meanDifference(frame, mapped, barAsRecorded), 30)
        << "the movie shows our recording bar " << when << ": " << test::JourneyScreenLook::of(frame, mapped).describe();
}

// Stops the recording from its bar, brought forward, once it reads `seconds`; the editor comes.
void stopFromTheBar(JourneyDesktop& desktop, int seconds)
{
    auto& driver = desktop.driver();
    auto last = driver.waitFor("recordingOverlay_status", [&](const Widget& shown) { return elapsedSeconds(shown) >= seconds; });
    ASSERT_TRUE(last) << "the recording bar never showed " << seconds << " seconds";
    ASSERT_TRUE(desktop.click("recordingOverlay_stop"));
    ASSERT_TRUE(driver.waitUntilGone("recordingOverlay_root"));
}

// The exported movie's frame shows the pointer where the journey put it (a share of the recorded
// rectangle), within a few of its own sizes.
void expectPointerAt(const QImage& frame, const Halves& halves, QPointF expected, const std::string& what)
{
    const auto pointer = pointerIn(frame, halves);
    ASSERT_TRUE(pointer) << "the movie shows no pointer " << what;
    EXPECT_NEAR(pointer->x(), expected.x(), 0.05) << what;
    EXPECT_NEAR(pointer->y(), expected.y(), 0.05) << what;
}

// What the recording must show, as the screen was set: the halves it showed at first and later.
struct Expected {
    Halves first;
    Halves later;
};

// The journey: the first launch with the portal's grant, Record › Screen for five seconds, Stop, the
// editor, an MP4 exported and read back, and Shot › Screen into the stack and saved.
void recordAndTakeAScreenshot(JourneyDesktop& desktop, JourneyScreen& screen, const Expected& expected)
{
    auto& driver = desktop.driver();
    const auto movie = desktop.home() / "Documents/Wayland.mp4";
    {
        SCOPED_TRACE("the first launch: the screen-recording permission is the portal's grant");
        // The portal's grant allows the screen; the input cannot be recorded on this desktop, which asks nothing.
        ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson(
            { { "welcome_permissions_screenRecording", "Allowed" }, { "welcome_permissions_accessibility", "Unavailable" } }));
        screen.expectGrantedOnce("in the first launch");
    }
    // Where the journey puts the pointer: clear of the parts of each half that are read for its colour.
    const QPoint displayPointer(900, 120);
    // Where the bar stood once brought forward during the display's recording, and how it looked.
    ShownBar displayBar;
    {
        SCOPED_TRACE("Record › Screen: the countdown says how to stop, the bar stays off the recorded screen until Kestrovane is launched "
                     "again, and Stop on it opens the editor");
        screen.describesPointer(true);
        screen.movePointer(desktop, displayPointer);
        ASSERT_TRUE(desktop.click("home_mode_record")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("homeModeSelection_record"));
        test::expectDrawn(desktop, "record-mode", "homeModeSelection_record");
        const int started = recordingsStarted(desktop);
        ASSERT_TRUE(desktop.click("home_capture_display"));
        ASSERT_NO_FATAL_FAILURE(expectNoBarUntilBroughtForward(desktop, screen, "recording", 2, started, displayBar));
        test::expectDrawn(desktop, "recording", "recordingOverlay_status");
        screen.show(expected.later);
        ASSERT_NO_FATAL_FAILURE(stopFromTheBar(desktop, 5));
        screen.expectGrantedOnce("after the recording");
    }
    {
        SCOPED_TRACE("the editor's preview shows the recording's first picture");
        ASSERT_TRUE(driver.waitFor("editorPreview_canvas")) << "shown: " << driver.shownNames();
        auto host = driver.waitFor("editorPreview_videoHost");
        ASSERT_TRUE(host);
        const auto previewed = test::waitForPicture(desktop, "editor", [&](const QImage& shown) { return shows(shown, rectOf(*host), expected.first, 0.8); });
        EXPECT_TRUE(previewed) << "the preview shows " << describe(test::grab(desktop, "editor"), rectOf(*host));
    }
    {
        SCOPED_TRACE("the export sheet exports an MP4 of five seconds whose frames hold what the screen showed, the pointer where it was");
        test::exportThroughSheet(desktop, "mp4", movie);
        if (testing::Test::HasFatalFailure())
            return;
        const auto exported = test::probe(desktop, movie, "probe-export");
        EXPECT_NE(exported.formatName.find("mp4"), std::string::npos) << exported.formatName;
        EXPECT_GE(exported.seconds, 4.5);
        EXPECT_LE(exported.seconds, 7.0);
        EXPECT_EQ(exported.height, screenHeight) << "the screen's height at 1x";
        const auto early = test::frameAt(desktop, movie, 0.5, "frame-early");
        const auto late = test::frameAt(desktop, movie, exported.seconds - 0.5, "frame-late");
        ASSERT_FALSE(early.isNull() || late.isNull()) << "the movie's frames could not be read";
        EXPECT_TRUE(shows(early, early.rect(), expected.first)) << "half a second in, the movie shows " << describe(early, early.rect());
        EXPECT_TRUE(shows(late, late.rect(), expected.later)) << "at its end, the movie shows " << describe(late, late.rect());
        expectNoBarInFrame(early, QRect(0, 0, screenWidth, screenHeight), displayBar, "half a second in");
        screen.expectInFrame(early, "half a second in");
        screen.expectInFrame(late, "at its end");
        // The cast described the pointer: the cursor track drew it where it was.
        if (screen.placesPointer()) {
            expectPointerAt(early, expected.first, { double(displayPointer.x()) / screenWidth, double(displayPointer.y()) / screenHeight },
                "from the cursor track");
        }
        ASSERT_TRUE(desktop.click("windowCloseButton"));
        // The export's choices belong to the project: closing asks about them, and they are let go.
        ASSERT_TRUE(desktop.click("closeConfirmDiscardButton")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitUntilGone("editorPreview_canvas"));
    }
    if (screen.placesPointer()) {
        SCOPED_TRACE("Record › Area where the desktop only draws the pointer in: asked drawn in, the bar away as for the screen, the pointer in "
                     "the movie where it was");
        const QRect area(320, 160, 640, 400);
        const QPoint areaPointer(500, 190);
        const auto areaMovie = desktop.home() / "Documents/Wayland area.mp4";
        screen.describesPointer(false);
        screen.show(expected.first);
        screen.movePointer(desktop, areaPointer);
        if (driver.find("homeModeSelection_record").empty()) {
            ASSERT_TRUE(desktop.click("home_mode_record")) << "shown: " << driver.shownNames();
            ASSERT_TRUE(driver.waitFor("homeModeSelection_record"));
        }
        ASSERT_TRUE(desktop.click("home_capture_area")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.left()), std::to_string(area.top()), "mousedown", "1" });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.center().x()), std::to_string(area.center().y()) });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.right() + 1), std::to_string(area.bottom() + 1), "mouseup", "1" });
        ASSERT_TRUE(driver.waitFor("areaSelection_dimensions")) << "shown: " << driver.shownNames();
        const int started = recordingsStarted(desktop);
        ASSERT_TRUE(desktop.click("areaSelection_confirm"));
        ShownBar areaBar;
        ASSERT_NO_FATAL_FAILURE(expectNoBarUntilBroughtForward(desktop, screen, "area-recording", 3, started, areaBar));
        ASSERT_NO_FATAL_FAILURE(stopFromTheBar(desktop, 4));
        ASSERT_TRUE(driver.waitFor("editorPreview_canvas")) << "shown: " << driver.shownNames();
        // The editor says why there is no pointer to style: it is part of the picture.
        ASSERT_TRUE(desktop.click("inspectorTab_interaction")) << "shown: " << driver.shownNames();
        const auto detail = driver.waitFor("inspectorCursor_placeholderDetail");
        ASSERT_TRUE(detail) << "shown: " << driver.shownNames();
        EXPECT_EQ(detail->value("text", std::string()),
            "This recording\u2019s pointer is part of the picture: cursor styling, click effects and follow-zoom are unavailable for it.");
        test::expectDrawn(desktop, "area-editor-pointer", "inspectorCursor_placeholderDetail");
        test::exportThroughSheet(desktop, "mp4", areaMovie);
        if (testing::Test::HasFatalFailure())
            return;
        const auto exported = test::probe(desktop, areaMovie, "probe-area-export");
        EXPECT_GE(exported.seconds, 3.5);
        const auto frame = test::frameAt(desktop, areaMovie, 1.0, "frame-area");
        ASSERT_FALSE(frame.isNull()) << "the area movie's frame could not be read";
        expectNoBarInFrame(frame, area, areaBar, "a second in");
        EXPECT_TRUE(shows(frame, frame.rect(), expected.first)) << "the area movie shows " << describe(frame, frame.rect());
        // The desktop's drawn-in pointer, its top left where the journey put it.
        const double drawn = test::PipeWireTestProducer::drawnCursorSize / 2.0;
        expectPointerAt(frame, expected.first,
            { (areaPointer.x() + drawn - area.left()) / area.width(), (areaPointer.y() + drawn - area.top()) / area.height() }, "drawn in by the desktop");
        ASSERT_TRUE(desktop.click("windowCloseButton"));
        ASSERT_TRUE(desktop.click("closeConfirmDiscardButton")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitUntilGone("editorPreview_canvas"));
    }
    {
        SCOPED_TRACE("Shot › Screen puts the portal's picture into the stack, and its card saves it");
        // The editor gives way to the toolbar.
        ASSERT_TRUE(desktop.click("home_mode_shot")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot"));
        const auto shot = screen.prepareScreenshot();
        ASSERT_TRUE(desktop.click("home_capture_display"));
        auto card = driver.waitFor("screenshotPreview_card");
        ASSERT_TRUE(card) << "shown: " << driver.shownNames() << "; " << Widget(driver.find("qt_msgbox_label")).dump() << " "
                          << Widget(driver.find("qt_msgbox_informativelabel")).dump();
        // The pointer leaves the card, whose actions cover its picture while it is under it.
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        // Where the compositor put the card's window.
        const auto cardRect = test::shownRect(desktop, "screenshotPreview_card").value_or(QRect());
        const auto carded = test::waitForPicture(desktop, "screenshot-card", [&](const QImage& shown) { return shows(shown, cardRect, shot, 0.8); });
        EXPECT_TRUE(carded) << "the card shows " << describe(test::grab(desktop, "screenshot-card"), cardRect);
        // Our windows hid for the screenshot; those hidden before it (the recording bar) stay hidden after it.
        EXPECT_TRUE(driver.find("recordingOverlay_root").empty()) << "the recording bar came back with the screenshot";
        ASSERT_TRUE(desktop.hover("screenshotPreview_card") && desktop.click("screenshotPreview_save")) << "shown: " << driver.shownNames();
        const auto saved = waitForNewPicture({ desktop.home() / "Documents", desktop.home() / "Desktop" });
        ASSERT_TRUE(saved) << "no PNG was saved";
        EXPECT_EQ(saved->size(), QSize(screenWidth, screenHeight));
        EXPECT_TRUE(shows(*saved, saved->rect(), shot)) << "the saved screenshot shows " << describe(*saved, saved->rect());
    }
    desktop.expectCleanEnd();
}

bool installed(const std::vector<const char*>& programs, std::string& missing)
{
    for (const char* program : programs) {
        if (!std::filesystem::exists(program)) {
            missing = std::string(program) + " is not installed; scripts/install-deps installs it.";
            return false;
        }
    }
    return true;
}

}

TEST(WaylandPersonJourney, RecordsAndTakesAScreenshotThroughTheScriptedPortalOnXWayland)
{
    std::string missing;
    if (!installed({ "/usr/bin/sway", "/usr/bin/Xwayland", "/usr/bin/grim", "/usr/bin/pipewire" }, missing)) {
        if (test::runningInCI())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    JourneyDesktop desktop("person-wayland", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    ScriptedScreen screen(desktop);
    ASSERT_TRUE(screen.ready()) << "the test producer got no node";
    recordAndTakeAScreenshot(desktop, screen, { firstPicture, laterPicture });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(screen.screenshotsTaken(), 1) << "the display screenshot did not come from the Screenshot portal";
}

TEST(WaylandPersonJourney, RecordsAndTakesAScreenshotThroughTheWlrootsPortalWhereItCasts)
{
    std::string missing;
    if (!installed({ "/usr/bin/sway", "/usr/bin/Xwayland", "/usr/bin/grim", "/usr/bin/pipewire", "/usr/libexec/xdg-desktop-portal",
                       "/usr/libexec/xdg-desktop-portal-wlr", "/usr/bin/weston-presentation-shm", "/usr/bin/ico" },
            missing)) {
        if (test::runningInCI())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    JourneyDesktop desktop("person-wayland", JourneyDesktopKind::waylandPortal);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    SwayScreen screen(desktop);
    // A cast of the desktop's own, before the person's: where the backend cannot cast here, it says why.
    try {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::optional<std::uint32_t> sourceTypes;
        while ((!sourceTypes || *sourceTypes == 0) && std::chrono::steady_clock::now() < until) {
            DesktopPortalBus bus(desktop.busAddress());
            sourceTypes = bus.uintProperty(ScreenCastSession::interfaceName, "AvailableSourceTypes");
            if (!sourceTypes || *sourceTypes == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(sourceTypes && *sourceTypes != 0) << "the desktop portal offers no screen cast";
        ScreenCastSession cast(ScreenCastRequest { .sourceType = ScreenCastSourceType::monitor, .busAddress = desktop.busAddress() }, ScreenCastGrantStore {});
    } catch (const CaptureStreamError& error) {
        if (const auto refusal = desktop.sway().castRefusalWithoutGpu())
            GTEST_SKIP() << *refusal << "; the portal answered: " << error.message();
        FAIL() << error.message() << "\n" << desktop.sway().portalBackendLog();
    }
    const Halves first { firstPicture.left, firstPicture.left };
    const Halves later { laterPicture.left, laterPicture.left };
    recordAndTakeAScreenshot(desktop, screen, { first, later });
}

}

namespace kestrovane::waylandPersonJourneyTests {
namespace {

// Drags out an area on the area selection, as a person's hand does, and waits for its bar.
void dragAnArea(JourneyDesktop& desktop)
{
    desktop.xdotool({ "mousemove", "--sync", "300", "200", "mousedown", "1" });
    desktop.xdotool({ "mousemove", "--sync", "500", "350" });
    desktop.xdotool({ "mousemove", "--sync", "700", "500", "mouseup", "1" });
    ASSERT_TRUE(desktop.driver().waitFor("areaSelection_dimensions")) << "no area was dragged out: " << desktop.driver().shownNames();
}

// Shot › Area given up with Escape brings the toolbar back by itself; after one taken, the card shows in
// its place, and the toolbar comes back by the menu's Show Toolbar (a right click on the card, where the
// desktop has no tray) and by the Show Toolbar shortcut the desktop portal bound.
void theToolbarComesBackAfterAreaScreenshots(JourneyDesktop& desktop, ScriptedScreen& screen)
{
    auto& driver = desktop.driver();
    {
        SCOPED_TRACE("Shot › Area given up with Escape");
        ASSERT_TRUE(desktop.click("home_capture_area"));
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        desktop.xdotool({ "key", "Escape" });
        ASSERT_TRUE(driver.waitUntilGone("areaSelectionView")) << "Escape left the area selection on screen";
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "the toolbar did not come back after Escape: " << driver.shownNames();
        test::expectDrawn(desktop, "toolbar-after-escape", "home_toolbar_pills");
    }
    {
        SCOPED_TRACE("Shot › Area taken, then the menu's Show Toolbar");
        ASSERT_TRUE(desktop.click("home_capture_area"));
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        screen.prepareScreenshot();
        ASSERT_NO_FATAL_FAILURE(dragAnArea(desktop));
        ASSERT_TRUE(desktop.click("areaSelection_confirm"));
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
        const auto card = desktop.placed("screenshotPreview_card");
        ASSERT_TRUE(card);
        desktop.xdotool({ "mousemove", "--sync", std::to_string((*card)["x"].get<int>() + 20), std::to_string((*card)["y"].get<int>() + 20), "click", "3" });
        ASSERT_TRUE(desktop.chooseMenuItem("Show Toolbar")) << "no menu with Show Toolbar on the card; shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "Show Toolbar did not bring the toolbar back: " << driver.shownNames();
        test::expectDrawn(desktop, "toolbar-by-the-menu-after-an-area", "home_toolbar_pills");
    }
    {
        SCOPED_TRACE("Shot › Area taken, then the Show Toolbar shortcut, which toggles what is on screen");
        // The shortcut takes the toolbar away, and brings it back.
        screen.portal().activateShortcut("kestrovane-2");
        ASSERT_TRUE(driver.waitUntilGone("homeModeSelection_shot")) << "the shortcut left the toolbar on screen";
        screen.portal().activateShortcut("kestrovane-2");
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "the shortcut did not bring the toolbar back";
        ASSERT_TRUE(desktop.click("home_capture_area"));
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        screen.prepareScreenshot();
        ASSERT_NO_FATAL_FAILURE(dragAnArea(desktop));
        ASSERT_TRUE(desktop.click("areaSelection_confirm"));
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitUntilGone("homeModeSelection_shot")) << "the toolbar stayed over the card";
        screen.portal().activateShortcut("kestrovane-2");
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "the shortcut did not bring the toolbar back after an area: " << driver.shownNames();
        test::expectDrawn(desktop, "toolbar-by-the-shortcut-after-an-area", "home_toolbar_pills");
    }
}

// The card's Save and Edit, clicked as a person clicks them on XWayland: the picture is saved, and Edit
// opens it in the editor.
void theCardsSaveAndEditAnswerClicks(JourneyDesktop& desktop, ScriptedScreen& screen)
{
    auto& driver = desktop.driver();
    const auto takeAShot = [&] {
        screen.prepareScreenshot();
        ASSERT_TRUE(desktop.click("home_capture_display")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
    };
    {
        SCOPED_TRACE("the card's Save");
        ASSERT_NO_FATAL_FAILURE(takeAShot());
        ASSERT_TRUE(desktop.hover("screenshotPreview_card") && desktop.click("screenshotPreview_save")) << "shown: " << driver.shownNames();
        const auto saved = waitForNewPicture({ desktop.home() / "Pictures" });
        ASSERT_TRUE(saved) << "Save saved no PNG; shown: " << driver.shownNames();
        EXPECT_EQ(saved->size(), QSize(screenWidth, screenHeight));
    }
    {
        SCOPED_TRACE("the card's Edit");
        if (driver.find("home_capture_display").empty())
            screen.portal().activateShortcut("kestrovane-2");
        ASSERT_TRUE(driver.waitFor("home_capture_display")) << "no toolbar: " << driver.shownNames();
        ASSERT_NO_FATAL_FAILURE(takeAShot());
        ASSERT_TRUE(desktop.hover("screenshotPreview_card") && desktop.click("screenshotPreview_edit")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("editor_screenshotDrawToolbar")) << "Edit opened no editor; shown: " << driver.shownNames();
        test::expectDrawn(desktop, "editor-from-the-card", "editorPreview_canvas");
    }
}

// Where XWayland has the top-level window of that widget, as xwininfo reads it: the compositor's
// placement, which the application may not have heard of. Nothing where it could not be read.
std::optional<QRect> xWindowFrame(JourneyDesktop& desktop, const std::string& objectName, const std::string& step)
{
    const auto shown = desktop.driver().waitFor(objectName);
    if (!shown)
        return std::nullopt;
    const auto window = shown->value("windowId", std::int64_t { 0 });
    if (window == 0 || desktop.run({ "xwininfo", "-id", std::to_string(window) }, step) != 0)
        return std::nullopt;
    std::ifstream log(desktop.outputFolder() / (step + ".log"));
    std::string line;
    std::optional<int> x, y, width, height;
    const auto read = [&](const std::string& label, std::optional<int>& value) {
        if (const auto at = line.find(label); at != std::string::npos)
            value = std::stoi(line.substr(at + label.size()));
    };
    while (std::getline(log, line)) {
        read("Absolute upper-left X:", x);
        read("Absolute upper-left Y:", y);
        read("Width:", width);
        read("Height:", height);
    }
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

// The editor Edit opened, hidden for Shot › Screen as all our windows are, comes back where the
// desktop had it, not placed anew (sway tiles a window that maps again).
void windowsHiddenForACaptureComeBackWhereTheyWere(JourneyDesktop& desktop, ScriptedScreen& screen)
{
    auto& driver = desktop.driver();
    const auto before = xWindowFrame(desktop, "editor_screenshotDrawToolbar", "editor-frame-before");
    ASSERT_TRUE(before) << "the editor's window could not be read";
    if (driver.find("home_capture_display").empty())
        screen.portal().activateShortcut("kestrovane-2");
    ASSERT_TRUE(driver.waitFor("home_capture_display")) << "no toolbar: " << driver.shownNames();
    screen.prepareScreenshot();
    ASSERT_TRUE(desktop.click("home_capture_display"));
    ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("editor_screenshotDrawToolbar")) << "the editor did not come back after the screenshot";
    std::optional<QRect> after;
    for (int reading = 0; reading < 40 && after != before; ++reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = xWindowFrame(desktop, "editor_screenshotDrawToolbar", "editor-frame-after");
    }
    const auto where = [](const std::optional<QRect>& frame) {
        return frame ? std::to_string(frame->x()) + "," + std::to_string(frame->y()) + " " + std::to_string(frame->width()) + "x" + std::to_string(frame->height())
                     : std::string("nowhere");
    };
    EXPECT_EQ(after, before) << "the editor came back at " << where(after) << ", it was at " << where(before);
    test::expectDrawn(desktop, "editor-after-the-screenshot", "editorPreview_canvas");
}

}

TEST(WaylandPersonJourney, AfterCapturesTheToolbarComesBackTheCardsActionsAnswerRealClicksAndWindowsStayWhereTheyWere)
{
    std::string missing;
    if (!installed({ "/usr/bin/sway", "/usr/bin/Xwayland", "/usr/bin/grim", "/usr/bin/pipewire", "/usr/bin/xwininfo" }, missing)) {
        if (test::runningInCI())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    JourneyDesktop desktop("person-wayland-captures", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    // A desktop portal that also binds the application's shortcuts.
    ScriptedScreen screen(desktop, [](test::ScriptedDesktopPortal::Script& script) { script.offersGlobalShortcuts = true; });
    ASSERT_TRUE(screen.ready()) << "the test producer got no node";
    // A person's home, with the folder saved pictures go to.
    std::filesystem::create_directories(desktop.home() / "Pictures");
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson(
        { { "welcome_permissions_screenRecording", "Allowed" }, { "welcome_permissions_accessibility", "Unavailable" } }));
    ASSERT_NO_FATAL_FAILURE(theToolbarComesBackAfterAreaScreenshots(desktop, screen));
    ASSERT_NO_FATAL_FAILURE(theCardsSaveAndEditAnswerClicks(desktop, screen));
    ASSERT_NO_FATAL_FAILURE(windowsHiddenForACaptureComeBackWhereTheyWere(desktop, screen));
    desktop.expectCleanEnd();
}

}
