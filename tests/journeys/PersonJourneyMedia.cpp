#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/journeys/JourneyScreenLook.h"

#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace kestrovane::test {

namespace {

bool near(const QColor& shown, const QColor& colour, int tolerance)
{
    return std::abs(shown.red() - colour.red()) <= tolerance && std::abs(shown.green() - colour.green()) <= tolerance
        && std::abs(shown.blue() - colour.blue()) <= tolerance;
}

}

std::optional<std::string> commandOutput(JourneyDesktop& desktop, const std::vector<std::string>& arguments, const std::string& logName)
{
    // The desktop appends to a log: a fresh one holds this run's output alone.
    const auto log = desktop.outputFolder() / (logName + ".log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    if (desktop.run(arguments, logName) != 0)
        return std::nullopt;
    return readFile(log);
}

std::optional<std::filesystem::path> recordedSpeech(JourneyDesktop& desktop)
{
    const auto speech = desktop.outputFolder() / "speech.wav";
    const auto clip = recordedSpeechPath("goforward.raw");
    if (desktop.run({ "ffmpeg", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", clip.string(), speech.string() }, "speech")
        != 0)
        return std::nullopt;
    return speech;
}

QImage frameAt(JourneyDesktop& desktop, const std::filesystem::path& movie, double seconds, const std::string& name)
{
    const auto picture = desktop.outputFolder() / (name + ".png");
    std::error_code ignored;
    std::filesystem::remove(picture, ignored);
    desktop.run({ "ffmpeg", "-loglevel", "error", "-y", "-ss", std::to_string(seconds), "-i", movie.string(), "-frames:v", "1", picture.string() },
        "frames");
    return QImage(QString::fromStdString(picture.string()), "PNG").convertToFormat(QImage::Format_RGB32);
}

std::optional<QPointF> centreOfColour(const QImage& picture, const QColor& colour, int tolerance, int atLeast)
{
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (near(picture.pixelColor(x, y), colour, tolerance)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count < atLeast)
        return std::nullopt;
    return QPointF(sumX / count, sumY / count);
}

double shareOfColour(const QImage& picture, const QRect& area, const QColor& colour, int tolerance)
{
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty())
        return 0;
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(picture.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    }
    return static_cast<double>(count) / (static_cast<double>(inside.width()) * inside.height());
}

double meanDifference(const QImage& picture, const QRect& area, const QImage& other)
{
    if (!picture.rect().contains(area) || other.size() != area.size())
        return 255;
    double total = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor a = picture.pixelColor(area.left() + x, area.top() + y);
            const QColor b = other.pixelColor(x, y);
            total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    }
    return total / (3.0 * area.width() * area.height());
}

std::optional<QRect> windowRect(JourneyDesktop& desktop, const std::string& windowClass)
{
    const auto shown = commandOutput(desktop,
        { "xdotool", "search", "--sync", "--onlyvisible", "--class", windowClass, "getwindowgeometry", "--shell", "%1" }, "geometry-" + windowClass);
    if (!shown)
        return std::nullopt;
    std::map<std::string, int> values;
    std::istringstream lines(*shown);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    if (!values.contains("X") || !values.contains("WIDTH"))
        return std::nullopt;
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

Probe probe(JourneyDesktop& desktop, const std::filesystem::path& movie, const std::string& logName, bool countFrames)
{
    std::vector<std::string> command { "ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json" };
    if (countFrames)
        command.push_back("-count_frames");
    command.push_back(movie.string());
    desktop.run(command, logName);
    const auto read = nlohmann::json::parse(readFile(desktop.outputFolder() / (logName + ".log")), nullptr, false);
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

std::optional<double> shownByteCount(const std::string& shown)
{
    if (!shown.starts_with('~'))
        return std::nullopt;
    std::istringstream read(shown.substr(1));
    double count = 0;
    std::string unit;
    if (!(read >> count >> unit))
        return std::nullopt;
    static const std::map<std::string, double> units { { "bytes", 1 }, { "KB", 1e3 }, { "MB", 1e6 }, { "GB", 1e9 } };
    const auto found = units.find(unit);
    if (found == units.end())
        return std::nullopt;
    return count * found->second;
}

void exportThroughSheet(JourneyDesktop& desktop, const std::string& format, const std::filesystem::path& path, const std::string& shownName,
    nlohmann::json* shown, double* estimatedBytes)
{
    auto& driver = desktop.driver();
    ASSERT_TRUE(desktop.click("editorToolbar_export"));
    ASSERT_TRUE(desktop.click("exportSheet_format_" + format)) << "shown: " << driver.shownNames();
    expectDrawn(desktop, "export-sheet-" + format, "exportSheet_format_" + format);
    if (shown) {
        auto widget = driver.waitFor(shownName);
        ASSERT_TRUE(widget) << "no " << shownName << ": " << driver.shownNames();
        *shown = *widget;
    }
    if (estimatedBytes) {
        const auto readsAsSize = [](const nlohmann::json& widget) { return shownByteCount(widget.value("accessibleName", std::string())).has_value(); };
        auto estimate = driver.waitFor("exportSheet_estimatedSizeText", readsAsSize);
        ASSERT_TRUE(estimate) << "the sheet never estimated the size: " << nlohmann::json(driver.find("exportSheet_estimatedSizeText")).dump();
        *estimatedBytes = *shownByteCount((*estimate)["accessibleName"].get<std::string>());
    }
    ASSERT_TRUE(desktop.click("exportSheet_primary"));
    ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
    desktop.xdotool({ "key", "ctrl+a" });
    desktop.xdotool({ "type", "--delay", "15", path.string() });
    // Return once the panel shows the whole path, as a person presses it: on a loaded machine the
    // typing runs ahead of what the panel has taken in, and its completion list comes and goes with
    // the folder's listing meanwhile.
    const auto typed = driver.waitFor("fileNameEdit", [&](const nlohmann::json& field) { return field.value("text", std::string()) == path.string(); });
    ASSERT_TRUE(typed) << "the save panel reads " << nlohmann::json(driver.find("fileNameEdit")).dump();
    desktop.xdotool({ "key", "Return" });
    ASSERT_TRUE(driver.waitUntilGone("fileNameEdit")) << "the save panel stayed open: " << nlohmann::json(driver.find("fileNameEdit")).dump();
    auto completed = driver.waitFor("exportSheet_completed", {}, std::chrono::seconds(120));
    ASSERT_TRUE(completed) << "shown: " << driver.shownNames() << "; " << nlohmann::json(driver.find("exportSheet_error")).dump();
    expectDrawn(desktop, "exported-" + format, "exportSheet_completed");
    ASSERT_TRUE(desktop.click("exportSheet_done"));
    ASSERT_TRUE(driver.waitUntilGone("exportSheet_root"));
}

QImage grab(JourneyDesktop& desktop, const std::string& step)
{
    return QImage(QString::fromStdString(desktop.screenshot(step).string())).convertToFormat(QImage::Format_RGB32);
}

}
