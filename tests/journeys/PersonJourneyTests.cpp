#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/support/TemporaryDirectory.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <optional>
#include <cmath>
#include <thread>

namespace kestrovane::personJourneyTests {
namespace {

using test::JourneyDesktop;
using Widget = nlohmann::json;

constexpr const char* largeFont = "-adobe-helvetica-bold-r-normal--48-*-*-*-*-*-iso8859-1";
// What is said during the recording, for its captions.
constexpr const char* spokenWords = "Hello world. This is a test of the recording.";
// The window that moves during the recording is of this colour alone.
constexpr const char* movingColourName = "#20c020";
const QColor movingColour(0x20, 0xc0, 0x20);

// The seconds of an elapsed time shown as "MM:SS"; nothing for any other text.
std::optional<int> elapsedSeconds(const std::string& shown)
{
    if (shown.size() != 5 || shown[2] != ':' || !std::isdigit(static_cast<unsigned char>(shown[0])) || !std::isdigit(static_cast<unsigned char>(shown[1]))
        || !std::isdigit(static_cast<unsigned char>(shown[3])) || !std::isdigit(static_cast<unsigned char>(shown[4])))
        return std::nullopt;
    return std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3, 2));
}

// The elapsed time the recording bar's status reads out.
std::optional<int> elapsedSeconds(const Widget& status)
{
    return elapsedSeconds(status.value("accessibleName", std::string()));
}

// Takes screenshots until one satisfies the condition; the last one taken when none did in time.
std::optional<QImage> waitForPicture(JourneyDesktop& desktop, const std::string& step, const std::function<bool(const QImage&)>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        QImage screen(QString::fromStdString(desktop.screenshot(step).string()));
        if (!screen.isNull() && condition(screen))
            return screen;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool waitForFile(const std::filesystem::path& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The first PNG in the folders that reads as a whole picture.
std::optional<QImage> waitForPicture(const std::vector<std::filesystem::path>& folders)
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
                    return picture;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Whether the rectangle of the screen holds white, as the window of the recording's first frame has.
bool showsWhite(const QImage& screen, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (screen.valid(x, y) && screen.pixelColor(x, y) == QColor(Qt::white))
                return true;
        }
    }
    return false;
}

// What ffprobe reads of a movie.
struct Probe {
    std::string formatName;
    double seconds = 0;
    int width = 0;
    int height = 0;
    // The video frames read; counted only when asked.
    int frames = 0;
    bool hasAudio = false;
};

Probe probe(JourneyDesktop& desktop, const std::filesystem::path& movie, const std::string& logName, bool countFrames = false)
{
    std::vector<std::string> command { "ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json" };
    if (countFrames)
        command.push_back("-count_frames");
    command.push_back(movie.string());
    desktop.run(command, logName);
    const auto read = nlohmann::json::parse(test::readFile(desktop.outputFolder() / (logName + ".log")), nullptr, false);
    Probe probed;
    if (read.is_discarded())
        return probed;
    probed.formatName = read["format"].value("format_name", "");
    probed.seconds = std::stod(read["format"].value("duration", "0"));
    for (const auto& stream : read["streams"]) {
        if (stream["codec_type"] == "video") {
            probed.width = stream.value("width", 0);
            probed.height = stream.value("height", 0);
            probed.frames = std::stoi(stream.value("nb_read_frames", "0"));
        }
        probed.hasAudio = probed.hasAudio || stream["codec_type"] == "audio";
    }
    return probed;
}

// Where the speech begins in a movie's sound: the first sample above a quiet room's level.
std::optional<double> speechOnset(JourneyDesktop& desktop, const std::filesystem::path& movie, const std::string& name)
{
    constexpr int rate = 8000;
    const auto samples = desktop.outputFolder() / (name + "-sound.f32");
    desktop.run({ "ffmpeg", "-loglevel", "error", "-y", "-i", movie.string(), "-vn", "-ac", "1", "-ar", std::to_string(rate), "-f", "f32le",
                    samples.string() },
        "sound-" + name);
    const auto bytes = test::readFile(samples);
    std::filesystem::remove(samples);
    for (std::size_t index = 0; index + sizeof(float) <= bytes.size(); index += sizeof(float)) {
        float sample = 0;
        std::memcpy(&sample, bytes.data() + index, sizeof(float));
        if (std::abs(sample) > 0.1f)
            return static_cast<double>(index / sizeof(float)) / rate;
    }
    return std::nullopt;
}

// The recorded movie a saved package holds.
std::optional<std::filesystem::path> recordingIn(const std::filesystem::path& package)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package, error)) {
        const auto extension = entry.path().extension();
        if (extension == ".mov" || extension == ".mp4")
            return entry.path();
    }
    return std::nullopt;
}

// Exports the open project in the format through the sheet and its save panel, to the path; waits
// for the sheet's completion and closes it with Done. Fails the test where a step does not come.
void exportThroughSheet(JourneyDesktop& desktop, const std::string& format, const std::filesystem::path& path)
{
    auto& driver = desktop.driver();
    ASSERT_TRUE(desktop.click("editorToolbar_export"));
    ASSERT_TRUE(desktop.click("exportSheet_format_" + format)) << "shown: " << driver.shownNames();
    desktop.screenshot("export-sheet-" + format);
    ASSERT_TRUE(desktop.click("exportSheet_primary"));
    ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
    desktop.xdotool({ "key", "ctrl+a" });
    desktop.xdotool({ "type", "--delay", "15", path.string() });
    desktop.xdotool({ "key", "Return" });
    auto completed = driver.waitFor("exportSheet_completed", {}, std::chrono::seconds(120));
    desktop.screenshot("exported-" + format);
    ASSERT_TRUE(completed) << "shown: " << driver.shownNames() << "; " << Widget(driver.find("exportSheet_error")).dump();
    ASSERT_TRUE(desktop.click("exportSheet_done"));
    ASSERT_TRUE(driver.waitUntilGone("exportSheet_root"));
}

QRect rectOf(const Widget& widget)
{
    return { widget["x"].get<int>(), widget["y"].get<int>(), widget["width"].get<int>(), widget["height"].get<int>() };
}

TEST(PersonJourney, RecordsEditsSavesAndTakesAScreenshotThroughTheWindows)
{
    JourneyDesktop desktop("person");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    ASSERT_TRUE(desktop.startApplication());
    auto& driver = desktop.driver();
    const auto package = desktop.home() / "Documents/Journey.kestrovane";
    // The elapsed times the recording bar showed when Pause and Stop were clicked.
    int pausedAt = 0;
    int stoppedAt = 0;

    {
        SCOPED_TRACE("step 1: the home toolbar starts a display recording with system audio, through the countdown");
        // A window of another program is on screen from the start: the recording's first frame shows it.
        ASSERT_TRUE(desktop.startBeside({ "xmessage", "-geometry", "+80+90", "-fn", largeFont, "Kestrovane journey" }, "xmessage"));
        auto record = driver.waitFor("home_mode_record");
        desktop.screenshot("home-toolbar");
        ASSERT_TRUE(record) << "shown: " << driver.shownNames();
        ASSERT_TRUE(desktop.click("home_mode_record"));
        ASSERT_TRUE(driver.waitFor("homeModeSelection_record"));
        ASSERT_TRUE(desktop.click("home_audio_system"));
        ASSERT_TRUE(desktop.click("home_recording_timer"));
        ASSERT_TRUE(desktop.click("home_recording_timer_3s")) << "shown: " << driver.shownNames();
        desktop.screenshot("record-mode");
        ASSERT_TRUE(desktop.click("home_capture_display"));
        auto countdown = driver.waitFor("startCountdown_overlay");
        desktop.screenshot("countdown");
        ASSERT_TRUE(countdown) << "shown: " << driver.shownNames();
    }
    {
        SCOPED_TRACE("step 2: the recording bar shows the elapsed time, pauses and resumes, and its Stop ends the recording");
        const auto speech = test::spokenSentence(desktop, spokenWords);
        ASSERT_TRUE(speech) << "espeak-ng could not speak the sentence";
        auto status = driver.waitFor("recordingOverlay_status", [](const Widget& shown) { return elapsedSeconds(shown).has_value(); });
        ASSERT_TRUE(status) << "shown: " << driver.shownNames();
        // While it records, a sentence is spoken on the output, a window of one colour appears and the
        // pointer moves.
        std::jthread spoken([&desktop, &speech] {
            desktop.run({ "paplay", "--device=" + std::string(test::PrivateSoundServer::sinkName), speech->string() }, "paplay");
        });
        ASSERT_TRUE(desktop.startBeside({ "xlogo", "-geometry", "300x300+700+200", "-bg", movingColourName, "-fg", movingColourName }, "xlogo"));
        desktop.xdotool({ "mousemove", "--sync", "300", "200" });
        desktop.xdotool({ "mousemove", "--sync", "700", "400" });
        spoken.join();
        ASSERT_TRUE(driver.waitFor("recordingOverlay_status", [](const Widget& shown) { return elapsedSeconds(shown) >= 1; }));
        ASSERT_TRUE(desktop.click("recordingOverlay_pause"));
        auto paused = driver.waitFor("recordingOverlay_resume");
        ASSERT_TRUE(paused) << "Pause brought no Resume: " << driver.shownNames();
        pausedAt = elapsedSeconds(*driver.waitFor("recordingOverlay_status")).value_or(-1);
        // A paused recording's time stands still while the world goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        desktop.screenshot("recording-paused");
        EXPECT_EQ(elapsedSeconds(*driver.waitFor("recordingOverlay_status")), pausedAt) << "the time ran on while paused";
        ASSERT_TRUE(desktop.click("recordingOverlay_resume"));
        ASSERT_TRUE(driver.waitFor("recordingOverlay_pause")) << "Resume brought no Pause: " << driver.shownNames();
        // After the pause the window moves across the screen; the movie shows it in both places.
        desktop.xdotool({ "search", "--sync", "--onlyvisible", "--class", "xlogo", "windowmove", "%1", "150", "450" });
        auto lastSeconds = driver.waitFor("recordingOverlay_status", [&](const Widget& shown) { return elapsedSeconds(shown) >= pausedAt + 4; });
        desktop.screenshot("recording-bar");
        ASSERT_TRUE(lastSeconds) << "the bar never showed four seconds after the pause";
        stoppedAt = *elapsedSeconds(*lastSeconds);
        ASSERT_TRUE(desktop.click("recordingOverlay_stop"));
        ASSERT_TRUE(driver.waitUntilGone("recordingOverlay_root"));
    }
    {
        SCOPED_TRACE("step 3: the editor opens on the new project");
        auto preview = driver.waitFor("editorPreview_canvas");
        ASSERT_TRUE(preview) << "shown: " << driver.shownNames();
        const auto firstFrame = waitForPicture(desktop, "editor", [&](const QImage& screen) { return showsWhite(screen, rectOf(*preview)); });
        ASSERT_TRUE(firstFrame) << "the preview never showed the recording's first frame";
        auto clip = driver.waitFor("timelineClip_root");
        ASSERT_TRUE(clip);
        // The clip lasts what the bar showed at Stop, or the second after it under a slow click.
        const auto clipSeconds = elapsedSeconds((*clip)["accessibleValue"].get<std::string>().substr(std::string("Duration ").size()));
        ASSERT_TRUE(clipSeconds) << (*clip)["accessibleValue"];
        EXPECT_GE(*clipSeconds, stoppedAt);
        EXPECT_LE(*clipSeconds, stoppedAt + 1);
        // The padding slider, dragged from its start to the middle.
        auto padding = driver.waitFor("inspectorDesign_padding");
        ASSERT_TRUE(padding);
        const int y = (*padding)["y"].get<int>() + (*padding)["height"].get<int>() / 2;
        const int left = (*padding)["x"].get<int>() + 8;
        const int right = (*padding)["x"].get<int>() + (*padding)["width"].get<int>() / 2;
        desktop.xdotool({ "mousemove", "--sync", std::to_string(left), std::to_string(y), "mousedown", "1" });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(right), std::to_string(y), "mouseup", "1" });
        auto padded = driver.waitFor("inspectorDesign_padding", [](const Widget& shown) { return shown["accessibleValue"] != "0%"; });
        ASSERT_TRUE(padded);
        ASSERT_TRUE(desktop.click("bgMode_color"));
        ASSERT_TRUE(desktop.click("colorBackground_solid_derived_3"));
        auto canvas = driver.waitFor("editorPreview_canvas");
        ASSERT_TRUE(canvas);
        // Inside the padding, near the canvas's corner: the background's colour.
        const QPoint backgroundPoint((*canvas)["x"].get<int>() + 12, (*canvas)["y"].get<int>() + 12);
        const auto framed = waitForPicture(desktop, "padding-and-background", [&](const QImage& screen) {
            return screen.pixelColor(backgroundPoint) != QColor(Qt::black);
        });
        ASSERT_TRUE(framed) << "the padding never showed the chosen background";
        const QColor background = framed->pixelColor(backgroundPoint);

        SCOPED_TRACE("step 3: Save asks where, writes the package, and it reopens with the padding and background");
        ASSERT_TRUE(desktop.click("editorToolbar_save"));
        ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
        desktop.xdotool({ "key", "ctrl+a" });
        desktop.xdotool({ "type", "--delay", "15", (desktop.home() / "Documents/Journey").string() });
        desktop.screenshot("save-panel");
        desktop.xdotool({ "key", "Return" });
        ASSERT_TRUE(driver.waitUntilGone("fileNameEdit"));
        ASSERT_TRUE(waitForFile(package)) << "no package at " << package;
        ASSERT_TRUE(driver.waitFor("titlebarHeaderTitle", [](const Widget& shown) { return shown["accessibleName"] == "Journey"; }))
            << "the title never named the saved project";
        ASSERT_TRUE(desktop.click("windowCloseButton"));
        ASSERT_TRUE(driver.waitUntilGone("editorPreview_canvas"));
        // Opening the package as a person does from the file manager: a second launch hands it over.
        EXPECT_EQ(desktop.run({ (desktop.tree() / "bin/kestrovane").string(), package.string() }, "second-launch"), 0);
        ASSERT_TRUE(driver.waitFor("inspectorDesign_padding", [](const Widget& shown) { return shown["accessibleValue"] == "25%"; }))
            << "shown: " << driver.shownNames();
        const auto reopened = waitForPicture(desktop, "reopened", [&](const QImage& screen) { return screen.pixelColor(backgroundPoint) == background; });
        EXPECT_TRUE(reopened) << "the reopened project's background is not the one saved";
    }
    {
        SCOPED_TRACE("step 4: the export sheet exports an MP4 of the recording's length, the canvas's shape and its sound");
        const auto movie = desktop.home() / "Documents/Journey.mp4";
        exportThroughSheet(desktop, "mp4", movie);
        if (HasFatalFailure())
            return;

        const auto recording = recordingIn(package);
        ASSERT_TRUE(recording) << "no recording in " << package;
        const auto source = probe(desktop, *recording, "probe-recording");
        const auto exported = probe(desktop, movie, "probe-export");
        EXPECT_NEAR(exported.seconds, source.seconds, 0.2);
        EXPECT_EQ(exported.width % 2, 0);
        EXPECT_EQ(exported.height, 800) << "the source's height at 1x";
        // The canvas view centres the styled card in the space it has; the video host covers the card.
        const auto canvas = rectOf(*driver.waitFor("editorPreview_videoHost"));
        EXPECT_NEAR(static_cast<double>(exported.width) / exported.height, static_cast<double>(canvas.width()) / canvas.height(), 0.02)
            << "the movie is not of the canvas's shape";
        ASSERT_TRUE(exported.hasAudio) << "the movie has no sound";
        const auto playedAt = speechOnset(desktop, *recording, "recording");
        const auto exportedAt = speechOnset(desktop, movie, "export");
        ASSERT_TRUE(playedAt) << "the recording holds no speech";
        ASSERT_TRUE(exportedAt) << "the movie holds no speech";
        EXPECT_NEAR(*exportedAt, *playedAt, 0.1);

        SCOPED_TRACE("step 4: the export sheet exports a GIF of many frames at the movie's size");
        const auto animation = desktop.home() / "Documents/Journey.gif";
        exportThroughSheet(desktop, "gif", animation);
        if (HasFatalFailure())
            return;
        const auto gif = probe(desktop, animation, "probe-gif", true);
        EXPECT_EQ(gif.formatName, "gif");
        EXPECT_GT(gif.frames, 1);
        EXPECT_EQ(QSize(gif.width, gif.height), QSize(exported.width, exported.height));
        // The export's choices belong to the project: closing asks about them, and they are let go.
        ASSERT_TRUE(desktop.click("windowCloseButton"));
        ASSERT_TRUE(desktop.click("closeConfirmDiscardButton")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitUntilGone("editorPreview_canvas"));
    }
    {
        SCOPED_TRACE("step 5: a display screenshot from the toolbar lands in the stack, and its Save writes a PNG of the display");
        ASSERT_TRUE(desktop.click("home_mode_shot")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot"));
        ASSERT_TRUE(desktop.click("home_capture_display"));
        auto card = driver.waitFor("screenshotPreview_card");
        desktop.screenshot("screenshot-card");
        ASSERT_TRUE(card) << "shown: " << driver.shownNames();
        ASSERT_TRUE(desktop.hover("screenshotPreview_card"));
        ASSERT_TRUE(desktop.click("screenshotPreview_save")) << "shown: " << driver.shownNames();
        // Into the folder the last save panel was answered in (the export's), else the Desktop.
        const auto saved = waitForPicture({ desktop.home() / "Documents", desktop.home() / "Desktop" });
        desktop.screenshot("screenshot-saved");
        ASSERT_TRUE(saved) << "no PNG was saved";
        EXPECT_EQ(saved->size(), QSize(1280, 800));
    }
    {
        SCOPED_TRACE("step 6: asked to end, as a logout asks, the application quits cleanly");
        desktop.expectCleanEnd();
    }
}

}
}
