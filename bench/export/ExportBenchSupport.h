#pragma once

#include "app/model/project/Project.h"
#include "platform/defaults/DefaultsReading.h"

#include <filesystem>

namespace kestrovane::bench {

class NoStoredPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

// A private folder for the benchmark's files: the recovery storage refuses one whose ancestors others
// may write.
std::filesystem::path benchFolder();

// Exports commit through the recovery storage, kept inside the bench's folder; the compositor draws
// with an offscreen GUI application unless the bench made one first. Once per process.
void prepareExportEnvironment();

// The size of the generated recordings.
inline constexpr int recordingWidth = 1920;
inline constexpr int recordingHeight = 1080;

// A 1080p60 recording of `seconds` with a moving test picture and a stereo tone, made once by ffmpeg
// (once per process, or once for all in the folder KV_BENCH_RECORDINGS names).
std::filesystem::path generatedRecording(int seconds);

// The look most exports have: a card with a shadow, rounded corners and a border on a plain background.
inline ProjectLook styledCardLook()
{
    ProjectLook look = ProjectLook::plain();
    look.canvasScale = 0.85;
    look.contentCornerRadius = 12;
    look.contentShadowEnabled = true;
    look.contentShadowOpacity = 0.5;
    look.contentShadowRadius = 30;
    look.contentBorderEnabled = true;
    return look;
}

// The automatic 1.6× zoom span the benchmarks' cameras follow, from `start` to `end` seconds.
inline ZoomSpan automaticZoomSpan(double start, double end)
{
    ZoomSpan span;
    span.startTime = start;
    span.endTime = end;
    span.zoomLevel = 1.6;
    span.mode = ZoomMode::automatic;
    return span;
}

// The pointer is drawn from the artwork of the tree the program runs from, and a styled export without
// it would silently leave the pointer out: throws, naming the file, when it is missing.
void requirePointerArtwork();

// A project of the recording with the styled card's look.
Project styledProject(const std::filesystem::path& source, double seconds);
// The same with the pointer drawn over it, gliding from place to place and clicking, and one
// automatic zoom span from 5 to 12 seconds (as most exports of a screen recording are).
Project styledProjectUnderTheCursor(const std::filesystem::path& source, double seconds);

long peakResidentKilobytes();
// The processor time of every thread of this process so far (user and system), in seconds; child
// processes, such as the one making the recording, are not counted.
double processorSeconds();

}
