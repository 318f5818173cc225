#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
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
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cmath>
#include <thread>
#include <sstream>
#include <iostream>
#include <algorithm>

namespace kestrovane::personJourneyTests {
namespace {

using test::expectDrawn;
using test::exportThroughSheet;
using test::grab;
using test::JourneyDesktop;
using test::probe;
using test::rectOf;
using test::waitForPicture;
using Widget = nlohmann::json;

constexpr const char* largeFont = "-adobe-helvetica-bold-r-normal--48-*-*-*-*-*-iso8859-1";
// The text the first caption is given.
constexpr const char* editedCaption = "Edited by the journey";
// Where the arrow and the text are drawn, as shares of the video's width and height.
const QPointF arrowFrom(0.55, 0.3);
const QPointF arrowTo(0.8, 0.6);
// Inside the picture, clear of the arrow and of the captions under it.
const QPointF textPlace(0.2, 0.55);
constexpr const char* annotationText = "Look here";
// The window that moves during the recording is of this colour alone.
constexpr const char* movingColourName = "#20c020";
const QColor movingColour(0x20, 0xc0, 0x20);
// Where it is on screen after it moved.
const QRect movedWindow(150, 450, 300, 300);
// A window of another colour in the middle of the screen at the display screenshot: the middle of the
// screenshot's card shows it.
constexpr const char* middleColourName = "#c02090";
const QColor middleColour(0xc0, 0x20, 0x90);
const QRect middleWindowAsked(390, 200, 500, 300);
// The toolbar's shortcut as the first launch's Shortcuts step shows it: Ctrl+Shift+5.
constexpr const char* toolbarShortcut = "ctrl+shift+5";
const QSize screenSize(1280, 800);

// Whether the text holds a word of the recorded speech played during the recording.
bool holdsSpokenWord(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char character) { return std::tolower(character); });
    for (const char* word : { "forward", "meter" }) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return false;
}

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

// The first PNG in the folders, not among those seen, that reads as a whole picture; it joins those seen.
std::optional<QImage> waitForNewPicture(const std::vector<std::filesystem::path>& folders, std::vector<std::filesystem::path>& seen)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        std::error_code error;
        for (const auto& folder : folders) {
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (entry.path().extension() != ".png" || std::find(seen.begin(), seen.end(), entry.path()) != seen.end())
                    continue;
                QImage picture(QString::fromStdString(entry.path().string()), "PNG");
                if (!picture.isNull()) {
                    seen.push_back(entry.path());
                    return picture.convertToFormat(QImage::Format_RGB32);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Where a rectangle of the recorded screen shows in a view that shows the whole recording.
QRect shownIn(const QRect& onScreen, const QRect& view)
{
    const double scale = static_cast<double>(view.width()) / screenSize.width();
    return QRect(view.left() + static_cast<int>(onScreen.left() * scale), view.top() + static_cast<int>(onScreen.top() * scale),
        static_cast<int>(onScreen.width() * scale), static_cast<int>(onScreen.height() * scale));
}

// Whether the preview shows the recording's first frame: the window of text, white with black letters,
// and the desktop's own colour (black on a bare X server, a compositing manager's grey) where the coloured
// window moved to later.
bool showsFirstFrame(const QImage& screen, const QRect& preview, const QRect& textWindow, const QColor& desktopColour)
{
    const QRect window = shownIn(textWindow, preview).adjusted(3, 3, -3, -3);
    const QRect later = shownIn(movedWindow, preview);
    return test::shareOfColour(screen, window, Qt::white, 40) > 0.5 && test::shareOfColour(screen, window, Qt::black, 80) > 0.03
        && test::shareOfColour(screen, later, desktopColour, 30) > 0.95;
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

// The time nearest `from`, towards `to`, that lies a second or more away from every zoom span (and its
// easing), so that its frame shows the recorded screen at the whole picture's scale; `otherwise` when
// no such time lies between them.
double unzoomedTime(const std::vector<std::pair<double, double>>& spans, double from, double to, double otherwise)
{
    constexpr double margin = 1.0;
    const double step = from <= to ? 0.1 : -0.1;
    for (double time = from; step > 0 ? time <= to : time >= to; time += step) {
        if (std::none_of(spans.begin(), spans.end(), [&](const auto& span) { return time > span.first - margin && time < span.second + margin; }))
            return time;
    }
    return otherwise;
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

// Clicks an action of the stack's card, which shows its actions under the pointer.
// The card may still be sliding in when the pointer reaches it, and come to rest beside the pointer: a
// person who sees no actions moves the pointer onto the card again.
bool clickOnCard(JourneyDesktop& desktop, const std::string& action)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!desktop.hover("screenshotPreview_card"))
            return false;
        if (desktop.driver().waitFor(action, {}, std::chrono::seconds(3)))
            return desktop.click(action);
        desktop.movePointer(20, 780);
    }
    return false;
}

// The start and end, in seconds, of the subtitle file's cue of that text.
std::optional<std::pair<double, double>> cueOf(const std::string& subtitles, const std::string& text)
{
    const auto at = subtitles.find("\n" + text);
    if (at == std::string::npos)
        return std::nullopt;
    const auto line = subtitles.rfind('\n', at - 1);
    const auto times = subtitles.substr(line == std::string::npos ? 0 : line + 1, at - (line == std::string::npos ? 0 : line + 1));
    int h1, m1, s1, ms1, h2, m2, s2, ms2;
    if (std::sscanf(times.c_str(), "%d:%d:%d,%d --> %d:%d:%d,%d", &h1, &m1, &s1, &ms1, &h2, &m2, &s2, &ms2) != 8)
        return std::nullopt;
    return std::pair { h1 * 3600 + m1 * 60 + s1 + ms1 / 1000.0, h2 * 3600 + m2 * 60 + s2 + ms2 / 1000.0 };
}

// The file that came out weighs what the export sheet estimated, to within a third of the file.
void expectNearEstimate(const std::filesystem::path& file, double estimatedBytes)
{
    const auto bytes = static_cast<double>(std::filesystem::file_size(file));
    EXPECT_LE(std::abs(estimatedBytes / bytes - 1), 1.0 / 3) << "the sheet estimated " << estimatedBytes << " bytes; " << file.filename() << " has " << bytes;
}

QPoint pointIn(const QRect& area, const QPointF& share)
{
    return { area.left() + static_cast<int>(share.x() * area.width()), area.top() + static_cast<int>(share.y() * area.height()) };
}

// The project document of the package, read once it satisfies the condition; nothing when it never did.
std::optional<nlohmann::json> waitForProject(const std::filesystem::path& package, const std::function<bool(const nlohmann::json&)>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        std::error_code error;
        if (std::filesystem::exists(package / "project.json", error)) {
            auto document = nlohmann::json::parse(test::readFile(package / "project.json"), nullptr, false);
            if (!document.is_discarded() && condition(document))
                return document;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// The shown objectNames that begin with the prefix, waited for until there is one.
std::vector<std::string> waitForNamesStartingWith(test::JourneyWidgetDriver& driver, const std::string& prefix,
    std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> found;
    do {
        std::istringstream names(driver.shownNames());
        for (std::string name; names >> name;) {
            if (name.starts_with(prefix) && std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
        }
        if (!found.empty())
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return found;
}

// The smallest rectangle that holds every pixel of the colour (within 30 a channel).
QRect boundsOfColour(const QImage& picture, const QColor& colour)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor shown = picture.pixelColor(x, y);
            if (std::abs(shown.red() - colour.red()) <= 30 && std::abs(shown.green() - colour.green()) <= 30 && std::abs(shown.blue() - colour.blue()) <= 30)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The toolbar, gone with a capture, brought back at one press of its shortcut and shown again in its
// Shot mode, as a person sees it on the screen.
void bringBackToolbarByShortcut(JourneyDesktop& desktop, const std::string& step)
{
    auto& driver = desktop.driver();
    ASSERT_TRUE(driver.waitUntilGone("home_toolbar_pills")) << "the toolbar stayed on screen after the capture";
    desktop.xdotool({ "key", toolbarShortcut });
    ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "one press of " << toolbarShortcut << " did not bring the toolbar back";
    expectDrawn(desktop, step, "home_toolbar_pills");
}

// The start and end, in seconds, a caption lane's cue bar reads out ("00:01.7 to 00:03.9").
std::optional<std::pair<double, double>> cueBarTimes(const Widget& bar)
{
    int m1, s1, t1, m2, s2, t2;
    if (std::sscanf(bar.value("accessibleValue", std::string()).c_str(), "%d:%d.%d to %d:%d.%d", &m1, &s1, &t1, &m2, &s2, &t2) != 6)
        return std::nullopt;
    return std::pair { m1 * 60 + s1 + t1 / 10.0, m2 * 60 + s2 + t2 / 10.0 };
}

// A caption's cue as its bar read before it was dragged, and how far it was dragged (later is positive).
struct DraggedCue {
    double start = 0;
    double end = 0;
    double seconds = 0;
};

// Drags the bar of the caption of that text on the caption lane by its middle into the room beside it:
// half of that room, at most a second's worth, so that it meets neither its neighbours nor the lane's ends.
void dragCueByItsMiddle(JourneyDesktop& desktop, const std::string& text, DraggedCue& dragged)
{
    auto& driver = desktop.driver();
    std::optional<Widget> bar;
    std::vector<QRect> others;
    for (const auto& name : waitForNamesStartingWith(driver, "captionTrack_cue_")) {
        const auto shown = name.ends_with("_start") || name.ends_with("_end") ? std::nullopt : driver.waitFor(name);
        if (shown && (*shown)["accessibleName"] == text)
            bar = shown;
        else if (shown)
            others.push_back(rectOf(*shown));
    }
    ASSERT_TRUE(bar) << "no bar of \"" << text << "\" on the caption lane: " << driver.shownNames();
    const auto lane = driver.waitFor("captionTrack_root");
    ASSERT_TRUE(lane);
    const auto times = cueBarTimes(*bar);
    ASSERT_TRUE(times) << bar->dump();
    const QRect from = rectOf(*bar);
    int leftRoom = from.left() - rectOf(*lane).left();
    int rightRoom = rectOf(*lane).right() - from.right();
    for (const auto& other : others) {
        if (other.left() > from.right())
            rightRoom = std::min(rightRoom, other.left() - from.right());
        else if (other.right() < from.left())
            leftRoom = std::min(leftRoom, from.left() - other.right());
    }
    const double pixelsPerSecond = from.width() / (times->second - times->first);
    const int distance = std::min(std::max(leftRoom, rightRoom) / 2, static_cast<int>(pixelsPerSecond));
    ASSERT_GT(distance, pixelsPerSecond / 4) << "no room beside the cue on the lane " << lane->dump();
    const int shift = rightRoom >= leftRoom ? distance : -distance;
    const auto before = grab(desktop, "caption-lane");
    const QPoint middle = from.center();
    desktop.xdotool({ "mousemove", "--sync", std::to_string(middle.x()), std::to_string(middle.y()), "mousedown", "1" });
    for (const int part : { 1, 2, 3 })
        desktop.xdotool({ "mousemove", "--sync", std::to_string(middle.x() + shift * part / 3), std::to_string(middle.y()) });
    desktop.xdotool({ "mouseup", "1" });
    desktop.xdotool({ "mousemove", "--sync", "20", "780" });
    const auto moved = driver.waitFor((*bar)["objectName"].get<std::string>(), [&](const Widget& shown) { return std::abs(rectOf(shown).left() - (from.left() + shift)) <= 3; });
    ASSERT_TRUE(moved) << "the cue's bar did not move " << shift << " points from " << bar->dump() << ": " << Widget(driver.find((*bar)["objectName"].get<std::string>())).dump();
    EXPECT_NEAR(rectOf(*moved).width(), from.width(), 2) << "the cue's bar changed its length";
    // Where the bar came to, the lane was empty before; where it left, the lane is empty now.
    const QRect reached = shift > 0 ? QRect(from.right() + 1, from.top(), shift, from.height()) : QRect(from.left() + shift, from.top(), -shift, from.height());
    const QRect left = shift > 0 ? QRect(from.left(), from.top(), shift, from.height()) : QRect(from.right() + shift + 1, from.top(), -shift, from.height());
    const auto after = waitForPicture(desktop, "caption-dragged", [&](const QImage& screen) {
        const auto shown = screen.convertToFormat(QImage::Format_RGB32);
        return test::meanDifference(shown, reached, before.copy(reached)) > 8 && test::meanDifference(shown, left, before.copy(left)) > 8;
    });
    EXPECT_TRUE(after) << "the lane does not show the cue where it was dragged to";
    dragged = { times->first, times->second, shift / pixelsPerSecond };
}

// The share (0 to 1) of the area's pixels that differ clearly from the other picture, which has the
// area's size: a thin line drawn across a box shows in it where the mean difference of the box stays low.
double changedShare(const QImage& screen, const QRect& area, const QImage& other)
{
    if (!screen.rect().contains(area) || other.size() != area.size())
        return 0;
    int changed = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor a = screen.pixelColor(area.left() + x, area.top() + y);
            const QColor b = other.pixelColor(x, y);
            changed += std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) }) > 60 ? 1 : 0;
        }
    }
    return static_cast<double>(changed) / (static_cast<double>(area.width()) * area.height());
}

// Whether the rectangle of the screen shows something other than black: a window drawn, not an empty one.
bool drawnIn(const QImage& screen, const QRect& area)
{
    return test::shareOfColour(screen, area, Qt::black, 12) < 0.5;
}

// Takes an area screenshot by its hot key and opens it in the editor from its card; draws an arrow on it
// and presses T, which chooses the text tool, and the arrow stays. The editor is closed, its edits let go.
void drawAnArrowOnAScreenshotAndPressT(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    desktop.xdotool({ "key", "ctrl+shift+4" });
    ASSERT_TRUE(driver.waitFor("screencaptureSelectionOverlay")) << "the hot key brought no area selection: " << driver.shownNames();
    const QRect area(320, 160, 640, 400);
    desktop.xdotool({ "mousemove", "--sync", std::to_string(area.left()), std::to_string(area.top()), "mousedown", "1" });
    desktop.xdotool({ "mousemove", "--sync", std::to_string(area.center().x()), std::to_string(area.center().y()) });
    desktop.xdotool({ "mousemove", "--sync", std::to_string(area.right()), std::to_string(area.bottom()), "mouseup", "1" });
    ASSERT_TRUE(clickOnCard(desktop, "screenshotPreview_edit")) << "no card to edit: " << driver.shownNames();
    const auto canvas = driver.waitFor("editorPreview_annotationCanvas");
    ASSERT_TRUE(canvas) << "the card's Edit opened no editor: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("screenshotDraw_tool_arrow")) << "shown: " << driver.shownNames();
    desktop.xdotool({ "mousemove", "--sync", "20", "780" });
    const QRect drawnOn = rectOf(*canvas);
    // The screenshot shown, as the arrow is drawn on it: the area held the window of white text.
    const auto shown = waitForPicture(desktop, "screenshot-editor", [&](const QImage& screen) { return test::shareOfColour(screen, drawnOn, Qt::white, 40) > 0.02; });
    ASSERT_TRUE(shown) << "the editor does not show the screenshot";
    const QImage undrawn = shown->convertToFormat(QImage::Format_RGB32);
    const QPoint from = pointIn(drawnOn, arrowFrom);
    const QPoint to = pointIn(drawnOn, arrowTo);
    desktop.xdotool({ "mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1" });
    desktop.xdotool({ "mousemove", "--sync", std::to_string((from.x() + to.x()) / 2), std::to_string((from.y() + to.y()) / 2) });
    desktop.xdotool({ "mousemove", "--sync", std::to_string(to.x()), std::to_string(to.y()), "mouseup", "1" });
    desktop.xdotool({ "mousemove", "--sync", "20", "780" });
    const QRect arrowArea = QRect(from, to).normalized().adjusted(-4, -4, 4, 4);
    const auto showsArrow = [&](const QImage& screen) { return changedShare(screen, arrowArea, undrawn.copy(arrowArea)) > 0.02; };
    const auto arrowed = waitForPicture(desktop, "screenshot-arrow", showsArrow);
    ASSERT_TRUE(arrowed) << "the screenshot shows no arrow where it was drawn";
    const auto textTool = driver.waitFor("screenshotDraw_tool_text");
    ASSERT_TRUE(textTool) << "shown: " << driver.shownNames();
    const QRect toolArea = rectOf(*textTool);
    desktop.xdotool({ "key", "t" });
    // The text tool shows chosen, and the arrow is still there.
    EXPECT_TRUE(waitForPicture(desktop, "screenshot-text-tool", [&](const QImage& screen) {
        return test::meanDifference(screen.convertToFormat(QImage::Format_RGB32), toolArea, arrowed->copy(toolArea)) > 4 && showsArrow(screen);
    })) << "after T, the text tool does not show chosen with the arrow still drawn";
    ASSERT_TRUE(desktop.click("windowCloseButton"));
    ASSERT_TRUE(desktop.click("closeConfirmDiscardButton")) << "closing asked nothing about the arrow: " << driver.shownNames();
    ASSERT_TRUE(driver.waitUntilGone("editorPreview_annotationCanvas"));
}

// Opens the movie through Import Media (Ctrl+Shift+I, as the File menu names it) from the editor in front:
// the panel opens on the Videos folder, where the movie is put first, with its own filter; a double
// click on the movie's row imports it, and the movie shows in an editor of its own.
void importMovie(JourneyDesktop& desktop, const std::filesystem::path& movie)
{
    auto& driver = desktop.driver();
    const auto videos = desktop.home() / "Videos";
    std::filesystem::create_directories(videos);
    ASSERT_TRUE(std::filesystem::is_empty(videos)) << "the Videos folder holds more than the movie put there";
    const auto placed = videos / movie.filename();
    std::filesystem::copy_file(movie, placed);
    const auto editor = driver.waitFor("editorPreview_videoHost");
    ASSERT_TRUE(editor) << "no editor in front: " << driver.shownNames();
    desktop.xdotool({ "key", "ctrl+shift+i" });
    const auto rows = driver.waitFor("treeView", [](const Widget& shown) { return shown["windowTitle"] == "Import Media"; });
    ASSERT_TRUE(rows) << "Ctrl+Shift+I opened no Import Media panel: " << driver.shownNames();
    const auto filter = driver.waitFor("fileTypeCombo");
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->value("accessibleValue", std::string()).starts_with("All Media (")) << "the panel opened on another filter: " << filter->dump();
    // The movie is the folder's one row, under the list's header.
    const QPoint row((*rows)["x"].get<int>() + 40, (*rows)["y"].get<int>() + 30);
    desktop.xdotool({ "mousemove", "--sync", std::to_string(row.x()), std::to_string(row.y()), "click", "1" });
    const auto chosen = driver.waitFor("fileNameEdit", [&](const Widget& shown) { return shown["text"] == placed.filename().string(); });
    const auto shownPanel = grab(desktop, "import-panel");
    ASSERT_TRUE(chosen) << "the panel's list did not offer the movie: " << Widget(driver.find("fileNameEdit")).dump();
    EXPECT_TRUE(drawnIn(shownPanel, QRect(row - QPoint(30, 10), QSize(200, 20)))) << "the panel's row of the movie shows black";
    desktop.xdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
    const auto imported = driver.waitFor("editorPreview_videoHost", [&](const Widget& shown) { return shown["window"] != (*editor)["window"]; });
    ASSERT_TRUE(imported) << "the movie opened no editor: " << driver.shownNames();
    const QRect host = rectOf(*imported);
    const auto first = test::frameAt(desktop, placed, 0, "frame-imported").scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_FALSE(first.isNull()) << "the movie's first frame could not be read";
    EXPECT_TRUE(waitForPicture(desktop, "imported-movie", [&](const QImage& screen) {
        return test::meanDifference(screen.convertToFormat(QImage::Format_RGB32), host, first) < 20;
    })) << "the new editor does not show the movie's first frame";
}

class PersonJourney : public testing::TestWithParam<test::JourneyDesktopKind> { };
KV_INSTANTIATE_JOURNEY_DESKTOPS(PersonJourney, test::JourneyComposited::yes);

TEST_P(PersonJourney, RecordsEditsSavesAndTakesAScreenshotThroughTheWindows)
{
    JourneyDesktop desktop("person", GetParam());
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson({}, /* everySettingsPaneFirst */ true));
    auto& driver = desktop.driver();
    const auto package = desktop.home() / "Documents/Journey.kestrovane";
    const auto subtitles = desktop.home() / "Documents/Journey.srt";
    // How long the saved project's timeline lasts.
    double projectSeconds = 0;
    // The zoom spans the editor shows once the person has added one: the recording's clicks may have
    // brought their own (the editor's automatic zoom), so the count is the one before the click and one.
    int zoomSpans = 0;
    // Where the video showed in the preview when the annotations were drawn.
    QRect drawnOn;
    // The captions left as they were recognised.
    std::vector<std::string> keptCaptions;
    std::string subtitleText;
    // The edited caption's cue, dragged on the lane before the subtitle file was exported.
    DraggedCue draggedCue;
    // The elapsed times the recording bar showed when Pause and Stop were clicked.
    int pausedAt = 0;
    int stoppedAt = 0;
    // The saved project's zoom spans, as start and end on its timeline.
    std::vector<std::pair<double, double>> zoomedTimes;
    // What the desktop shows where no window is.
    QColor desktopColour;
    // Where the recording bar was on the screen.
    QRect recordingBar;

    {
        SCOPED_TRACE("step 1: the home toolbar starts a display recording with system audio, through the countdown");
        // A window of another program is on screen from the start: the recording's first frame shows it.
        ASSERT_TRUE(desktop.startBeside({ "xmessage", "-geometry", "+80+90", "-fn", largeFont, "Kestrovane journey" }, "xmessage"));
        auto record = driver.waitFor("home_mode_record");
        ASSERT_TRUE(record) << "shown: " << driver.shownNames();
        const auto toolbarShown = expectDrawn(desktop, "home-toolbar", "home_toolbar_pills");
        ASSERT_TRUE(toolbarShown);
        desktopColour = toolbarShown->pixelColor(movedWindow.topLeft() + QPoint(10, 10));
        ASSERT_TRUE(desktop.click("home_mode_record"));
        ASSERT_TRUE(driver.waitFor("homeModeSelection_record"));
        ASSERT_TRUE(desktop.click("home_audio_system"));
        ASSERT_TRUE(desktop.click("home_recording_timer"));
        ASSERT_TRUE(desktop.click("home_recording_timer_3s")) << "shown: " << driver.shownNames();
        expectDrawn(desktop, "record-mode", "homeModeSelection_record");
        ASSERT_TRUE(desktop.click("home_capture_display"));
        auto countdown = driver.waitFor("startCountdown_overlay");
        ASSERT_TRUE(countdown) << "shown: " << driver.shownNames();
        expectDrawn(desktop, "countdown", "startCountdown_overlay");
    }
    {
        SCOPED_TRACE("step 2: the recording bar shows the elapsed time, pauses and resumes, and its Stop ends the recording");
        const auto speech = test::recordedSpeech(desktop);
        ASSERT_TRUE(speech) << test::recordedSpeechUnavailable;
        auto status = driver.waitFor("recordingOverlay_status", [](const Widget& shown) { return elapsedSeconds(shown).has_value(); });
        ASSERT_TRUE(status) << "shown: " << driver.shownNames();
        recordingBar = test::shownRect(desktop, "recordingOverlay_root").value_or(QRect());
        // While it records, speech plays on the output, a window of one colour appears and the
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
        // The bar's time, once its last tick before the pause is shown, stands still while the world goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pausedAt = elapsedSeconds(*driver.waitFor("recordingOverlay_status")).value_or(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        expectDrawn(desktop, "recording-paused", "recordingOverlay_status");
        EXPECT_EQ(elapsedSeconds(*driver.waitFor("recordingOverlay_status")), pausedAt) << "the time ran on while paused";
        ASSERT_TRUE(desktop.click("recordingOverlay_resume"));
        ASSERT_TRUE(driver.waitFor("recordingOverlay_pause")) << "Resume brought no Pause: " << driver.shownNames();
        // After the pause the window moves across the screen; the movie shows it in both places.
        desktop.xdotool({ "search", "--sync", "--onlyvisible", "--class", "xlogo", "windowmove", "%1", std::to_string(movedWindow.x()), std::to_string(movedWindow.y()) });
        auto lastSeconds = driver.waitFor("recordingOverlay_status", [&](const Widget& shown) { return elapsedSeconds(shown) >= pausedAt + 4; });
        ASSERT_TRUE(lastSeconds) << "the bar never showed four seconds after the pause";
        expectDrawn(desktop, "recording-bar", "recordingOverlay_status");
        // What the bar shows as Stop is clicked, the look at it having taken its time.
        const auto atStop = driver.waitFor("recordingOverlay_status", [](const Widget& shown) { return elapsedSeconds(shown).has_value(); });
        ASSERT_TRUE(atStop) << "the bar's time went";
        stoppedAt = *elapsedSeconds(*atStop);
        ASSERT_TRUE(desktop.click("recordingOverlay_stop"));
        ASSERT_TRUE(driver.waitUntilGone("recordingOverlay_root"));
    }
    {
        SCOPED_TRACE("step 3: the editor opens on the new project");
        auto preview = driver.waitFor("editorPreview_canvas");
        ASSERT_TRUE(preview) << "shown: " << driver.shownNames();
        // The recording's first frame: the window of large text where it was on screen, and none yet
        // where the coloured window later moved to.
        const auto firstWindow = test::windowRect(desktop, "xmessage");
        ASSERT_TRUE(firstWindow) << "the window of text is not on screen";
        auto host = driver.waitFor("editorPreview_videoHost");
        ASSERT_TRUE(host);
        const auto firstFrame = waitForPicture(desktop, "editor", [&](const QImage& screen) {
            return showsFirstFrame(screen, rectOf(*host), *firstWindow, desktopColour);
        });
        ASSERT_TRUE(firstFrame) << "the preview never showed the recording's first frame";
        // Where the recording bar was, the recording shows the desktop it kept out, not a box of its own.
        const QRect barShown = shownIn(recordingBar, rectOf(*host)).adjusted(2, 2, -2, -2);
        EXPECT_GT(test::shareOfColour(*firstFrame, barShown, desktopColour, 30), 0.9)
            << "where the recording bar was, the recording shows " << test::JourneyScreenLook::of(*firstFrame, barShown).describe() << ", not the desktop's "
            << desktopColour.name().toStdString();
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
        // The card, which the video host covers, is centred in the canvas: inside the padding, near the
        // card's corner, the background's colour shows.
        // The padded card is of another shape than the recording: it moves in from the canvas's sides.
        auto card = driver.waitFor("editorPreview_videoHost", [&](const Widget& shown) { return rectOf(shown) != rectOf(*host); });
        ASSERT_TRUE(card) << "the padding did not change the card";
        const QPoint backgroundPoint((*card)["x"].get<int>() + 12, (*card)["y"].get<int>() + 12);
        const auto previewBackground = firstFrame->pixelColor(backgroundPoint);
        const auto framed = waitForPicture(desktop, "padding-and-background", [&](const QImage& screen) {
            const QColor shown = screen.pixelColor(backgroundPoint);
            return shown != QColor(Qt::black) && shown != previewBackground;
        });
        ASSERT_TRUE(framed) << "the padding never showed the chosen background";
        const QColor background = framed->pixelColor(backgroundPoint);

        SCOPED_TRACE("step 3: a second colour, then Undo twice goes back past the first, and Redo brings the first again");
        // A person looks at the first colour before choosing the next: changes of the look closer
        // together than a third of a second are one step of Undo, as a slider's drag is.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(desktop.click("colorBackground_solid_derived_5"));
        const auto recoloured = waitForPicture(desktop, "second-background", [&](const QImage& screen) {
            return screen.pixelColor(backgroundPoint) != background;
        });
        ASSERT_TRUE(recoloured) << "the second colour never showed";
        const QColor second = recoloured->pixelColor(backgroundPoint);
        desktop.xdotool({ "key", "ctrl+z" });
        EXPECT_TRUE(waitForPicture(desktop, "undone-once", [&](const QImage& screen) { return screen.pixelColor(backgroundPoint) == background; }))
            << "Undo did not bring back the first colour";
        ASSERT_TRUE(desktop.click("editorToolbar_undo"));
        EXPECT_TRUE(waitForPicture(desktop, "undone-twice", [&](const QImage& screen) {
            const QColor shown = screen.pixelColor(backgroundPoint);
            return shown != background && shown != second;
        })) << "the second Undo did not take the first colour away";
        ASSERT_TRUE(desktop.click("editorToolbar_redo"));
        EXPECT_TRUE(waitForPicture(desktop, "redone", [&](const QImage& screen) { return screen.pixelColor(backgroundPoint) == background; }))
            << "Redo did not bring back the first colour";
        EXPECT_TRUE(driver.waitFor("inspectorDesign_padding", [](const Widget& shown) { return shown["accessibleValue"] == "25%"; }))
            << "the colours' Undo and Redo changed the padding";

        SCOPED_TRACE("step 3: Save asks where, writes the package, and it reopens with the padding and background");
        ASSERT_TRUE(desktop.click("editorToolbar_save"));
        ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
        desktop.xdotool({ "key", "ctrl+a" });
        desktop.xdotool({ "type", "--delay", "15", (desktop.home() / "Documents/Journey").string() });
        expectDrawn(desktop, "save-panel", "fileNameEdit");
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
        SCOPED_TRACE("step 4: the end of the clip trimmed by a drag of its handle");
        auto clip = driver.waitFor("timelineClip_root");
        ASSERT_TRUE(clip);
        const auto before = elapsedSeconds((*clip)["accessibleValue"].get<std::string>().substr(std::string("Duration ").size()));
        ASSERT_TRUE(before);
        ASSERT_TRUE(desktop.hover("timelineClip_root"));
        auto handle = driver.waitFor("timelineClip_endHandle");
        ASSERT_TRUE(handle) << "no trim handle: " << driver.shownNames();
        const QRect end = rectOf(*handle);
        const int pixelsPerSecond = rectOf(*clip).width() / *before;
        desktop.xdotool({ "mousemove", "--sync", std::to_string(end.center().x()), std::to_string(end.center().y()), "mousedown", "1" });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(end.center().x() - pixelsPerSecond / 2), std::to_string(end.center().y()) });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(end.center().x() - pixelsPerSecond * 3 / 2), std::to_string(end.center().y()), "mouseup", "1" });
        auto trimmed = driver.waitFor("timelineClip_root", [&](const Widget& shown) {
            return elapsedSeconds(shown["accessibleValue"].get<std::string>().substr(std::string("Duration ").size())) < before;
        });
        ASSERT_TRUE(trimmed) << "the clip still lasts " << (*clip)["accessibleValue"];
        expectDrawn(desktop, "trimmed", "timelineClip_root");

        SCOPED_TRACE("step 4: a click on the zoom track adds a zoom span");
        auto zoomTrack = driver.waitFor("zoomTrack_root");
        ASSERT_TRUE(zoomTrack) << "shown: " << driver.shownNames();
        const QRect track = rectOf(*zoomTrack);
        const auto regionCount = [](const Widget& shown) {
            const auto value = shown.value("accessibleValue", std::string());
            return value == "1 zoom region" ? 1 : std::atoi(value.c_str());
        };
        zoomSpans = regionCount(*zoomTrack) + 1;
        desktop.xdotool({ "mousemove", "--sync", std::to_string(track.left() + track.width() / 3), std::to_string(track.center().y()), "click", "1" });
        auto zoomLevel = driver.waitFor("zoomInspector_zoomLevel");
        ASSERT_TRUE(zoomLevel) << "the click added no zoom span: " << driver.shownNames();
        expectDrawn(desktop, "zoom-span", "zoomInspector_zoomLevel");
        EXPECT_TRUE(driver.waitFor("zoomTrack_root", [&](const Widget& shown) { return regionCount(shown) == zoomSpans; }))
            << "not " << zoomSpans << " zoom regions: " << Widget(driver.find("zoomTrack_root")).dump();
        // The span's own inspector gives way to the tabs again.
        ASSERT_TRUE(desktop.click("zoomInspector_back"));

        SCOPED_TRACE("step 4: captions generated from the recording's speech, one of them edited");
        ASSERT_TRUE(desktop.click("inspectorTab_captions"));
        auto generate = driver.waitFor("inspectorCaptions_generate", [](const Widget& shown) { return shown.value("enabled", false); }, std::chrono::seconds(120));
        ASSERT_TRUE(generate) << "shown: " << driver.shownNames();
        expectDrawn(desktop, "captions-tab", "inspectorCaptions_generate");
        ASSERT_TRUE(desktop.click("inspectorCaptions_generate"));
        const auto rows = waitForNamesStartingWith(driver, "inspectorCaptions_editText_", std::chrono::seconds(240));
        ASSERT_FALSE(rows.empty()) << "no captions came: " << driver.shownNames();
        expectDrawn(desktop, "captions", rows.front());
        // The captions' texts, as recognised; the one edited is one without a word of the speech where
        // there is such a one, so that the recognised words reach the subtitle file too.
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(driver.waitFor(row).value_or(Widget::object()).value("accessibleValue", std::string()));
        std::string recognised;
        for (const auto& text : texts)
            recognised += text + " ";
        EXPECT_TRUE(holdsSpokenWord(recognised)) << "the captions \"" << recognised << "\" hold no word of \"" << test::recordedSpeechSaid << "\"";
        const auto editedRow = static_cast<std::size_t>(std::find_if(texts.begin(), texts.end(), [](const std::string& text) { return !holdsSpokenWord(text); }) - texts.begin()) % texts.size();
        // The caption retyped: the field takes the text, and Return files it.
        ASSERT_TRUE(desktop.click(rows[editedRow]));
        desktop.xdotool({ "key", "ctrl+a" });
        desktop.xdotool({ "type", "--delay", "15", editedCaption });
        desktop.xdotool({ "key", "Return" });
        auto edited = driver.waitFor(rows[editedRow], [](const Widget& shown) { return shown["accessibleValue"] == editedCaption; });
        ASSERT_TRUE(edited) << "the caption reads " << Widget(driver.find(rows[editedRow])).dump();
        expectDrawn(desktop, "caption-edited", rows[editedRow]);
        for (std::size_t index = 0; index < texts.size(); ++index) {
            if (index != editedRow)
                keptCaptions.push_back(texts[index]);
        }

        SCOPED_TRACE("step 4: the edited caption's cue dragged by its middle on the caption lane");
        ASSERT_NO_FATAL_FAILURE(dragCueByItsMiddle(desktop, editedCaption, draggedCue));

        SCOPED_TRACE("step 4: the captions exported as a subtitle file through the Text menu and a save panel");
        ASSERT_TRUE(desktop.click("inspectorCaptions_options"));
        ASSERT_TRUE(desktop.click("inspectorCaptions_exportSRT")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
        desktop.xdotool({ "key", "ctrl+a" });
        desktop.xdotool({ "type", "--delay", "15", subtitles.string() });
        desktop.xdotool({ "key", "Return" });
        ASSERT_TRUE(driver.waitUntilGone("fileNameEdit"));
        ASSERT_TRUE(waitForFile(subtitles)) << "no subtitle file at " << subtitles;
        subtitleText = test::readFile(subtitles);
        EXPECT_NE(subtitleText.find(editedCaption), std::string::npos) << subtitleText;
        for (const auto& kept : keptCaptions)
            EXPECT_NE(subtitleText.find(kept), std::string::npos) << "no \"" << kept << "\" in " << subtitleText;
        if (holdsSpokenWord(recognised) && rows.size() > 1) {
            EXPECT_TRUE(holdsSpokenWord(subtitleText)) << "the words recognised are not in " << subtitleText;
        }
        EXPECT_NE(subtitleText.find("00:00:0"), std::string::npos) << "no cue times in " << subtitleText;
        // The dragged cue moved by what it was dragged and kept its length (the bar reads tenths).
        const auto draggedTimes = cueOf(subtitleText, editedCaption);
        ASSERT_TRUE(draggedTimes) << subtitleText;
        EXPECT_NEAR(draggedTimes->first - draggedCue.start, draggedCue.seconds, 0.2) << subtitleText;
        EXPECT_NEAR(draggedTimes->second - draggedTimes->first, draggedCue.end - draggedCue.start, 0.15) << subtitleText;

        SCOPED_TRACE("step 4: an arrow and a text drawn on the preview from the drawing bar under it");
        ASSERT_TRUE(desktop.click("editorPlayback_annotation"));
        ASSERT_TRUE(desktop.click("videoAnnotationTool_arrow")) << "no drawing bar: " << driver.shownNames();
        auto videoHost = driver.waitFor("editorPreview_videoHost");
        ASSERT_TRUE(videoHost);
        drawnOn = rectOf(*videoHost);
        // What is drawn is compared with the recording's frame under it, shown again once the bar is up:
        // much of the recorded screen is the desktop's own colour.
        expectDrawn(desktop, "drawing-bar", "videoAnnotationTool_arrow");
        const QRect inside = drawnOn.adjusted(drawnOn.width() / 5, drawnOn.height() / 5, -drawnOn.width() / 5, -drawnOn.height() / 5);
        const auto framed = waitForPicture(desktop, "drawing-bar", [&](const QImage& screen) { return test::shareOfColour(screen, inside, desktopColour, 30) > 0.2; });
        ASSERT_TRUE(framed) << "the preview shows no frame of the recording under the drawing bar";
        const QImage undrawn = framed->convertToFormat(QImage::Format_RGB32);
        const QPoint from = pointIn(drawnOn, arrowFrom);
        const QPoint to = pointIn(drawnOn, arrowTo);
        desktop.xdotool({ "mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1" });
        desktop.xdotool({ "mousemove", "--sync", std::to_string((from.x() + to.x()) / 2), std::to_string((from.y() + to.y()) / 2) });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(to.x()), std::to_string(to.y()), "mouseup", "1" });
        const QRect arrowArea = QRect(from, to).normalized().adjusted(-4, -4, 4, 4);
        // The pointer goes out of the picture, so that only what was drawn can change it.
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        const auto arrowed = waitForPicture(desktop, "arrow", [&](const QImage& screen) {
            return test::meanDifference(screen.convertToFormat(QImage::Format_RGB32), arrowArea, undrawn.copy(arrowArea)) > 8;
        });
        EXPECT_TRUE(arrowed) << "the preview shows no arrow where it was drawn";
        ASSERT_TRUE(desktop.click("videoAnnotationTool_text")) << "shown: " << driver.shownNames();
        const QPoint textAt = pointIn(drawnOn, textPlace);
        desktop.xdotool({ "mousemove", "--sync", std::to_string(textAt.x()), std::to_string(textAt.y()), "click", "1" });
        desktop.xdotool({ "type", "--delay", "30", annotationText });
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        // Escape ends the typing as a person ends it: the text stays.
        desktop.xdotool({ "key", "Escape" });
        const QRect textArea(textAt - QPoint(10, 30), QSize(drawnOn.width() / 3, 60));
        const auto showsText = [&](const QImage& screen) {
            return test::meanDifference(screen.convertToFormat(QImage::Format_RGB32), textArea, undrawn.copy(textArea)) > 5;
        };
        // The arrow, no longer chosen, without its handles: a thin line across its box.
        const auto showsArrow = [&](const QImage& screen) {
            return test::meanDifference(screen.convertToFormat(QImage::Format_RGB32), arrowArea, undrawn.copy(arrowArea)) > 3;
        };
        const auto texted = waitForPicture(desktop, "text", showsText);
        EXPECT_TRUE(texted) << "the preview shows no text where it was typed";

        SCOPED_TRACE("step 4: the text typed is one step of Undo: Ctrl+Z takes the text alone away, Ctrl+Shift+Z brings it back");
        desktop.xdotool({ "key", "ctrl+z" });
        EXPECT_TRUE(waitForPicture(desktop, "text-undone", [&](const QImage& screen) { return !showsText(screen) && showsArrow(screen); }))
            << "one Undo did not take the text, and the text alone, away";
        desktop.xdotool({ "key", "ctrl+shift+z" });
        EXPECT_TRUE(waitForPicture(desktop, "text-redone", [&](const QImage& screen) { return showsText(screen) && showsArrow(screen); }))
            << "Redo did not bring the text back";
        // Done files the text and closes the bar.
        ASSERT_TRUE(desktop.click("annotationToolbar_done"));
        ASSERT_TRUE(driver.waitUntilGone("videoAnnotationTool_arrow")) << "the drawing bar stayed: " << driver.shownNames();

        SCOPED_TRACE("step 4: Save writes the edits into the package");
        ASSERT_TRUE(desktop.click("editorToolbar_save"));
        const auto saved = waitForProject(package, [](const nlohmann::json& project) { return project.dump().find(annotationText) != std::string::npos; });
        ASSERT_TRUE(saved) << "the package never held the text drawn";
        for (const auto& clip : (*saved)["project"]["clips"])
            projectSeconds += clip["endTime"].get<double>() - clip["startTime"].get<double>();
        EXPECT_EQ((*saved)["project"]["zoomSpans"].size(), static_cast<std::size_t>(zoomSpans));
        for (const auto& span : (*saved)["project"]["zoomSpans"])
            zoomedTimes.emplace_back(span["startTime"].get<double>(), span["endTime"].get<double>());
    }
    {
        SCOPED_TRACE("step 4: the export sheet exports an MP4 of the recording's length, the canvas's shape and its sound");
        const auto movie = desktop.home() / "Documents/Journey.mp4";
        double movieEstimate = 0;
        exportThroughSheet(desktop, "mp4", movie, {}, nullptr, &movieEstimate);
        if (HasFatalFailure())
            return;
        expectNearEstimate(movie, movieEstimate);

        const auto recording = recordingIn(package);
        ASSERT_TRUE(recording) << "no recording in " << package;
        const auto source = probe(desktop, *recording, "probe-recording");
        const auto exported = probe(desktop, movie, "probe-export");
        // The recording, its end trimmed: the movie lasts what the project's timeline does.
        EXPECT_GT(source.seconds, projectSeconds + 0.5);
        EXPECT_NEAR(exported.seconds, projectSeconds, 0.2);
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

        SCOPED_TRACE("step 4: the movie shows the coloured window where it was, and later where it moved to");
        // Frames the zoom leaves at the whole screen's scale, before the pause and after the move.
        const auto before = test::frameAt(desktop, movie, unzoomedTime(zoomedTimes, 0.5, pausedAt - 0.5, 0.5), "frame-before-move");
        const auto after = test::frameAt(desktop, movie, unzoomedTime(zoomedTimes, projectSeconds - 0.5, pausedAt + 0.5, projectSeconds - 0.5), "frame-after-move");
        ASSERT_FALSE(before.isNull() || after.isNull()) << "the movie's frames could not be read";
        const auto wasAt = test::centreOfColour(before, movingColour, 40, 2000);
        const auto movedTo = test::centreOfColour(after, movingColour, 40, 2000);
        ASSERT_TRUE(wasAt) << "the movie's first half second shows no coloured window";
        ASSERT_TRUE(movedTo) << "the movie's last half second shows no coloured window";
        // It moved 550 of the screen's 1280 points to the left and 250 of its 800 down.
        EXPECT_LT(movedTo->x(), wasAt->x() - 0.2 * before.width()) << "from " << wasAt->x() << " to " << movedTo->x();
        EXPECT_GT(movedTo->y(), wasAt->y() + 0.15 * before.height()) << "from " << wasAt->y() << " to " << movedTo->y();

        SCOPED_TRACE("step 4: the edited caption is burnt into the movie's frames at its time, under the picture as its style puts it");
        const auto cue = cueOf(subtitleText, editedCaption);
        ASSERT_TRUE(cue) << "no cue of the edited caption in " << subtitleText;
        const auto captioned = test::frameAt(desktop, movie, (cue->first + cue->second) / 2, "frame-captioned");
        ASSERT_FALSE(captioned.isNull());
        const auto uncaptioned = test::frameAt(desktop, movie, 0.5, "frame-uncaptioned");
        ASSERT_FALSE(uncaptioned.isNull());
        const QRect captionBand(before.width() / 4, before.height() * 4 / 5, before.width() / 2, before.height() * 9 / 50);
        EXPECT_LT(test::shareOfColour(uncaptioned, captionBand, Qt::white, 30), 0.002) << "white under the picture before any caption";
        EXPECT_GT(test::shareOfColour(captioned, captionBand, Qt::white, 30), 0.01) << "no caption's letters under the picture at " << cue->first;

        SCOPED_TRACE("step 4: the export sheet exports a GIF of many frames at the movie's size");
        const auto animation = desktop.home() / "Documents/Journey.gif";
        Widget smoothness;
        double animationEstimate = 0;
        exportThroughSheet(desktop, "gif", animation, "exportSheet_gifQuality", &smoothness, &animationEstimate);
        if (HasFatalFailure())
            return;
        expectNearEstimate(animation, animationEstimate);
        const auto gif = probe(desktop, animation, "probe-gif", true);
        EXPECT_EQ(gif.formatName, "gif");
        // A GIF plays 6 frames a second at no smoothness, 15 at full, over the project's length.
        const auto percent = std::atoi(smoothness.value("accessibleValue", std::string()).c_str());
        ASSERT_GT(percent, 0) << smoothness.dump();
        const double frameRate = 6 + 9 * percent / 100.0;
        EXPECT_NEAR(gif.frames, std::ceil(projectSeconds * frameRate), 1) << "at " << frameRate << " frames a second";
        EXPECT_NEAR(gif.seconds, projectSeconds, 1 / frameRate + 0.02);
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
        const auto textWindow = test::windowRect(desktop, "xmessage");
        ASSERT_TRUE(textWindow) << "the window of text is not on screen";
        ASSERT_TRUE(desktop.startBeside({ "xlogo", "-geometry", QString("%1x%2+%3+%4").arg(middleWindowAsked.width()).arg(middleWindowAsked.height())
                                              .arg(middleWindowAsked.x()).arg(middleWindowAsked.y()).toStdString(), "-bg", middleColourName, "-fg", middleColourName },
            "xlogo-middle"));
        // Where the window is: the window manager may have moved it by its frame.
        QRect middleWindow;
        const auto screen = waitForPicture(desktop, "before-screenshot", [&](const QImage& shown) {
            middleWindow = boundsOfColour(shown, middleColour);
            return middleWindow.size() == middleWindowAsked.size();
        });
        ASSERT_TRUE(screen) << "the window in the middle of the screen never showed whole; its colour lies in " << middleWindow.x() << ","
                            << middleWindow.y() << " " << middleWindow.width() << "x" << middleWindow.height();
        ASSERT_TRUE(desktop.click("home_capture_display"));
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
        // The pointer leaves the card, whose actions cover its picture while it is under it.
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        std::string why;
        QRect cardRect;
        // The card rises into its place: where it is, is read again with each look.
        const auto carded = waitForPicture(desktop, "screenshot-card", [&](const QImage& shown) {
            cardRect = test::shownRect(desktop, "screenshotPreview_card").value_or(QRect());
            return test::showsPicture(shown, cardRect, *screen, *screen, why);
        });
        EXPECT_TRUE(carded) << why;
        ASSERT_TRUE(clickOnCard(desktop, "screenshotPreview_save")) << "shown: " << driver.shownNames();
        // Into the folder the last save panel was answered in (the export's), else the Desktop.
        const std::vector<std::filesystem::path> folders { desktop.home() / "Documents", desktop.home() / "Desktop" };
        std::vector<std::filesystem::path> seen;
        const auto saved = waitForNewPicture(folders, seen);
        ASSERT_TRUE(saved) << "no PNG was saved";
        EXPECT_EQ(saved->size(), QSize(1280, 800));
        // The window of text, as the screen showed it.
        EXPECT_LT(test::meanDifference(*saved, *textWindow, screen->copy(*textWindow)), 8) << "the screenshot does not hold the window of text";
        if (carded) {
            EXPECT_TRUE(test::showsPicture(*carded, cardRect, *saved, *screen, why)) << "the card is not of the saved screenshot: " << why;
        }

        SCOPED_TRACE("step 5: the toolbar, gone with the capture, comes back at one press of its shortcut");
        ASSERT_NO_FATAL_FAILURE(bringBackToolbarByShortcut(desktop, "toolbar-by-shortcut"));

        SCOPED_TRACE("step 5: Shot › Window of the window in the middle of the screen: its card shows that window, its Save writes it");
        ASSERT_TRUE(desktop.click("home_capture_window"));
        ASSERT_TRUE(driver.waitFor("windowSelection_overlay")) << "no window selection: " << driver.shownNames();
        desktop.xdotool({ "mousemove", "--sync", std::to_string(middleWindow.center().x()), std::to_string(middleWindow.center().y()) });
        // The window under the pointer is outlined once the selection has followed the pointer there.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        desktop.xdotool({ "click", "1" });
        ASSERT_TRUE(driver.waitUntilGone("windowSelection_overlay")) << "the click did not take the window";
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        const QImage windowPicture = screen->copy(middleWindow);
        const auto windowCarded = waitForPicture(desktop, "window-card", [&](const QImage& shown) {
            return test::showsPicture(shown, test::shownRect(desktop, "screenshotPreview_card").value_or(QRect()), windowPicture, *screen, why);
        });
        EXPECT_TRUE(windowCarded) << why;
        ASSERT_TRUE(clickOnCard(desktop, "screenshotPreview_save")) << "shown: " << driver.shownNames();
        const auto windowSaved = waitForNewPicture(folders, seen);
        ASSERT_TRUE(windowSaved) << "the window's screenshot was not saved";
        // The window, with at most the window manager's frame about it.
        EXPECT_GE(windowSaved->width(), middleWindow.width());
        EXPECT_LE(windowSaved->width(), middleWindow.width() + 40);
        EXPECT_GT(test::shareOfColour(*windowSaved, windowSaved->rect(), middleColour, 30), 0.8) << "the window's screenshot is not of the window";
        ASSERT_NO_FATAL_FAILURE(bringBackToolbarByShortcut(desktop, "toolbar-by-shortcut-again"));

        SCOPED_TRACE("step 5: an area screenshot given up with Escape brings the toolbar back by itself");
        ASSERT_TRUE(desktop.click("home_capture_area"));
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        ASSERT_TRUE(driver.waitUntilGone("home_toolbar_pills")) << "the toolbar stayed on screen over the area selection";
        desktop.xdotool({ "key", "Escape" });
        ASSERT_TRUE(driver.waitUntilGone("areaSelectionView")) << "Escape left the area selection on screen";
        ASSERT_TRUE(driver.waitFor("homeModeSelection_shot")) << "the toolbar did not come back after Escape: " << driver.shownNames();

        SCOPED_TRACE("step 5: an area screenshot of the window of text, dragged out on the screen; its card copies its text and saves it");
        const QRect area = textWindow->adjusted(-20, -20, 20, 20);
        const auto areaScreenDrawn = expectDrawn(desktop, "toolbar-after-escape", "home_toolbar_pills");
        ASSERT_TRUE(areaScreenDrawn);
        const auto& areaScreen = *areaScreenDrawn;
        ASSERT_TRUE(desktop.click("home_capture_area"));
        ASSERT_TRUE(driver.waitFor("areaSelectionView")) << "no area selection: " << driver.shownNames();
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.left()), std::to_string(area.top()), "mousedown", "1" });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.center().x()), std::to_string(area.center().y()) });
        desktop.xdotool({ "mousemove", "--sync", std::to_string(area.right() + 1), std::to_string(area.bottom() + 1), "mouseup", "1" });
        // The dragged area waits under its bar, which reads its size, for Capture.
        auto size = driver.waitFor("areaSelection_dimensions");
        ASSERT_TRUE(size) << "shown: " << driver.shownNames();
        expectDrawn(desktop, "area-dragged", "areaSelection_dimensions");
        ASSERT_TRUE(desktop.click("areaSelection_confirm"));
        ASSERT_TRUE(driver.waitFor("screenshotPreview_card")) << "shown: " << driver.shownNames();
        desktop.xdotool({ "mousemove", "--sync", "20", "780" });
        const QImage areaPicture = areaScreen.copy(area);
        const auto areaCarded = waitForPicture(desktop, "area-card", [&](const QImage& shown) {
            return test::showsPicture(shown, test::shownRect(desktop, "screenshotPreview_card").value_or(QRect()), areaPicture, areaScreen, why);
        });
        EXPECT_TRUE(areaCarded) << why;
        ASSERT_TRUE(clickOnCard(desktop, "screenshotPreview_copyText")) << "shown: " << driver.shownNames();
        std::optional<std::string> copied;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            copied = test::commandOutput(desktop, { "xclip", "-selection", "clipboard", "-o" }, "clipboard");
            if (copied && copied->find("journey") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(copied && copied->find("Kestrovane journey") != std::string::npos) << "the clipboard holds " << copied.value_or("nothing");
        ASSERT_TRUE(clickOnCard(desktop, "screenshotPreview_save")) << "shown: " << driver.shownNames();
        const auto areaSaved = waitForNewPicture(folders, seen);
        ASSERT_TRUE(areaSaved) << "the area's screenshot was not saved";
        EXPECT_EQ(areaSaved->size(), area.size());
        EXPECT_LT(test::meanDifference(*areaSaved, QRect(QPoint(0, 0), area.size()), areaScreen.copy(area)), 8)
            << "the area's screenshot does not hold what the screen showed there";
    }
    {
        SCOPED_TRACE("step 5: an area screenshot by its hot key, edited from its card: an arrow drawn, then T, and the arrow stays");
        ASSERT_NO_FATAL_FAILURE(drawAnArrowOnAScreenshotAndPressT(desktop));
    }
    {
        SCOPED_TRACE("step 6: Ctrl+Q with an edited project asks about it; Don't Save ends the application");
        EXPECT_EQ(desktop.run({ (desktop.tree() / "bin/kestrovane").string(), package.string() }, "third-launch"), 0);
        ASSERT_TRUE(desktop.click("bgMode_color")) << "shown: " << driver.shownNames();
        ASSERT_TRUE(desktop.click("colorBackground_solid_derived_1"));

        SCOPED_TRACE("step 6: Import Media opens the exported movie from the panel as it opens, and the movie shows in an editor of its own");
        ASSERT_NO_FATAL_FAILURE(importMovie(desktop, desktop.home() / "Documents/Journey.mp4"));

        SCOPED_TRACE("step 6: Ctrl+Q asks about the edited project and about the movie never saved; Don't Save to each ends the application");
        desktop.xdotool({ "key", "ctrl+q" });
        auto discard = driver.waitFor("closeConfirmDiscardButton");
        ASSERT_TRUE(discard) << "Ctrl+Q did not ask about the edits: " << driver.shownNames();
        expectDrawn(desktop, "quit-asks", "closeConfirmSheet");
        EXPECT_EQ((*discard)["text"], "Don\u2019t Save");
        ASSERT_TRUE(desktop.click("closeConfirmDiscardButton"));
        auto asksAgain = driver.waitFor("closeConfirmSheet", [&](const Widget& shown) { return shown["windowId"] != (*discard)["windowId"]; });
        const auto askedAgain = grab(desktop, "quit-asks-again");
        ASSERT_TRUE(asksAgain) << "Ctrl+Q did not ask about the movie never saved: " << driver.shownNames();
        EXPECT_TRUE(drawnIn(askedAgain, rectOf(*asksAgain))) << "the second question shows black";
        ASSERT_TRUE(desktop.click("closeConfirmDiscardButton"));
        desktop.expectCleanEnd(0);
    }
}

}
}
