#pragma once

#include "tests/journeys/JourneyDesktop.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// What a journey reads of the media it made and of the screen: a program's output, a movie's frame,
// where a colour lies in a picture and how far two pictures differ.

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

// What ffprobe read of the movie, its output in <output>/<logName>.log; all zero where it read nothing.
Probe probe(JourneyDesktop& desktop, const std::filesystem::path& movie, const std::string& logName, bool countFrames = false);

// Exports the open project in the format through the sheet and its save panel, to the path; waits
// for the sheet's completion and closes it with Done. Fails the test where a step does not come.
// `shown`, when given, receives what the sheet showed of the widget of that name before the export;
// `estimatedBytes`, when given, the size the sheet estimated once it had weighed the settings.
void exportThroughSheet(JourneyDesktop& desktop, const std::string& format, const std::filesystem::path& path,
    const std::string& shownName = {}, nlohmann::json* shown = nullptr, double* estimatedBytes = nullptr);

// The bytes a size reads as the export sheet shows it ("~1.4 MB", "~820 KB"); nothing for any other text
// (the sheet's "Estimating…").
std::optional<double> shownByteCount(const std::string& shown);

// The whole screen, as the step's screenshot.
QImage grab(JourneyDesktop& desktop, const std::string& step);

// Runs the program with the desktop's environment; what it printed (stdout and stderr), or nothing when
// it did not end with status 0.
std::optional<std::string> commandOutput(JourneyDesktop& desktop, const std::vector<std::string>& arguments, const std::string& logName);

// Real recorded speech (a man saying the words below, from Debian's pocketsphinx-testdata) as a WAV file
// in the output folder; nothing when it could not be made.
std::optional<std::filesystem::path> recordedSpeech(JourneyDesktop& desktop);
inline constexpr const char* recordedSpeechSaid = "go forward ten meters";
inline constexpr const char* recordedSpeechUnavailable
    = "no recorded speech to play: pocketsphinx-testdata's goforward.raw is not installed or ffmpeg could not convert it (speech.log)";

// The movie's frame shown at that time, decoded by ffmpeg; a null picture when none could be read.
QImage frameAt(JourneyDesktop& desktop, const std::filesystem::path& movie, double seconds, const std::string& name);

// The centre of the pixels within the tolerance of the colour (per channel), or nothing when fewer than
// the count are.
std::optional<QPointF> centreOfColour(const QImage& picture, const QColor& colour, int tolerance, int atLeast);

// The share (0 to 1) of the rectangle's pixels within the tolerance of the colour (per channel).
double shareOfColour(const QImage& picture, const QRect& area, const QColor& colour, int tolerance);

// The mean difference per channel (0 to 255) between the picture's area and the other picture, which has
// the area's size.
double meanDifference(const QImage& picture, const QRect& area, const QImage& other);

// The window's rectangle on the screen, found by its class with xdotool; nothing when none is shown.
std::optional<QRect> windowRect(JourneyDesktop& desktop, const std::string& windowClass);

}
