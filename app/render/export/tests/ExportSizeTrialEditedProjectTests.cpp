#include "app/render/export/ExportSizeTrial.h"

#include "app/model/annotations/Annotation.h"
#include "app/model/captions/TranscriptDocument.h"
#include "app/model/captions/TranscriptRecognitionCandidate.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "app/model/recording/CursorRecording.h"
#include "app/render/export/tests/SizeTrialTestSupport.h"
#include "app/render/tests/RenderTestSupport.h"
#include "platform/media/tests/GeneratedClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

namespace {

constexpr int recordingWidth = 640;
constexpr int recordingHeight = 360;
constexpr double recordingSeconds = 22;
constexpr double recordingRate = 30;

// What the person does, in seconds of the recording: reads, scrolls the document, rests, drags a
// window aside, rests, and points at something at the end. The pointer moves only while they act.
constexpr double scrollFrom = 5;
constexpr double scrollTo = 6.2;
constexpr double dragFrom = 14.6;
constexpr double dragTo = 15.8;
constexpr double pointFrom = 20;

double progress(double seconds, double from, double to)
{
    return std::clamp((seconds - from) / (to - from), 0.0, 1.0);
}

// The pointer's place at a time of the recording, as fractions of the screen.
std::pair<double, double> pointerAt(double seconds)
{
    const double scroll = progress(seconds, scrollFrom, scrollTo);
    const double drag = progress(seconds, dragFrom, dragTo);
    const double point = progress(seconds, pointFrom, pointFrom + 1);
    return { 0.2 + 0.2 * scroll + 0.3 * drag - 0.2 * point, 0.3 + 0.2 * std::sin(scroll * 6) + 0.3 * drag - 0.2 * point };
}

// A desktop as people record it: a side bar and a document, a coloured window, and the pointer; and
// its sound.
void writeRecording(const std::filesystem::path& path)
{
    test::GeneratedClip clip;
    clip.width = recordingWidth;
    clip.height = recordingHeight;
    clip.frameTimes = test::evenFrameTimes(recordingSeconds, recordingRate);
    clip.lastFrameDuration = 1 / recordingRate;
    clip.runLengthCoded = true;
    // They speak for a while in the middle: the movie's sound is a tone there and silence elsewhere.
    clip.tone = test::GeneratedClip::Tone { .seconds = 6, .startOffset = 8, .frequency = 330 };
    clip.paint = [](std::size_t index, RgbaPicture& picture) {
        const double seconds = static_cast<double>(index) / recordingRate;
        test::paintDocumentWindow(picture, static_cast<int>(progress(seconds, scrollFrom, scrollTo) * 300));
        const double dragged = progress(seconds, dragFrom, dragTo);
        test::fillRectangle(picture, 420 - static_cast<int>(dragged * 250), 60 + static_cast<int>(dragged * 120), 160, 110, 220, 90, 40);
        const auto [x, y] = pointerAt(seconds);
        test::fillRectangle(picture, static_cast<int>(x * recordingWidth), static_cast<int>(y * recordingHeight), 10, 16, 0, 0, 0);
    };
    test::writeClip(path, clip);
}

Clip clipOf(double sourceStart, double sourceEnd, double speed, double startTime)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.sourceStart = sourceStart;
    clip.sourceEnd = sourceEnd;
    clip.availableStart = 0;
    clip.availableEnd = recordingSeconds;
    clip.speedMultiplier = speed;
    clip.startTime = startTime;
    clip.endTime = startTime + (sourceEnd - sourceStart) / speed;
    return clip;
}

// The recording edited as people edit one: its ends trimmed, split in three with the middle part
// sped up, two zoom spans (one following the pointer), an arrow and a text, and captions shown.
Project editedProject(const std::filesystem::path& recording)
{
    Project project { Url::fileUrl(recording.string()), recordingSeconds, test::NoStoredPreferences() };
    project.clips = { clipOf(0.6, 8, 1, 0) };
    project.clips.push_back(clipOf(8, 13, 2, project.clips.back().endTime));
    project.clips.push_back(clipOf(13, 21.4, 1, project.clips.back().endTime));

    std::vector<CursorSample> samples;
    for (int index = 0; index <= static_cast<int>(recordingSeconds * recordingRate); ++index) {
        CursorSample sample;
        sample.timestamp = index / recordingRate;
        std::tie(sample.x, sample.y) = pointerAt(sample.timestamp);
        samples.push_back(sample);
    }
    project.cursorRecording = CursorRecording(recordingRate, { recordingWidth, recordingHeight }, { recordingWidth, recordingHeight }, std::nullopt, samples);

    ZoomSpan following;
    following.id = Uuid::random();
    following.startTime = scrollFrom + 0.1;
    following.endTime = scrollTo - 0.1;
    following.zoomLevel = 2;
    following.mode = ZoomMode::automatic;
    ZoomSpan still;
    still.id = Uuid::random();
    still.startTime = dragFrom + 0.1;
    still.endTime = dragTo - 0.1;
    still.zoomLevel = 1.6;
    still.mode = ZoomMode::manual;
    still.manualCenter = Point { 0.6, 0.4 };
    project.zoomSpans = { following, still };

    Annotation arrow;
    arrow.id = Uuid::random();
    arrow.kind = Annotation::Arrow { { 0.3, 0.3 }, { 0.55, 0.5 } };
    arrow.color = { 1, 0.2, 0.2, 1 };
    arrow.lineWidth = 0.01;
    arrow.videoTiming = VideoAnnotationTiming::fromDisplayRange({ 2.5, 7 }, project.clips, VideoAnnotationTiming::Entrance::fade);
    Annotation text;
    text.id = Uuid::random();
    text.kind = Annotation::Text { "Open the report", { 0.5, 0.7 }, 0.06 };
    text.color = { 0.1, 0.4, 0.9, 1 };
    text.videoTiming = VideoAnnotationTiming::fromDisplayRange({ 6, 12.5 }, project.clips, VideoAnnotationTiming::Entrance::automatic);
    project.annotations = { arrow, text };

    const char* words[] = { "First we open", "the quarterly report", "and scroll down", "to the totals", "then move", "this window aside",
        "and zoom in", "on the chart", "that matters" };
    std::vector<TranscriptSegment> segments;
    for (int index = 0; index < 9; ++index)
        segments.push_back({ Uuid::random(), TranscriptTimeRange(1 + 2.2 * index, 2.8 + 2.2 * index), words[index] });
    const TranscriptAudioMap audioMap({ { TranscriptTimeRange(0, recordingSeconds), TranscriptTimeRange(0, recordingSeconds) } });
    project.transcript = TranscriptDocument(TranscriptRecognitionCandidate(TranscriptRecognition(Uuid::random(),
        TranscriptSource(project.id, { 1 }), audioMap, "whisper.cpp", "whisper-base", "en", std::move(segments))));
    project.captionsEnabled = true;
    return project;
}

using Case = test::SizeTrialChoice;

// A profile's quality at a size of the menu.
Case caseOf(VideoExportProfile profile, ExportResolution resolution, const char* name)
{
    return { name, ExportFormat::mp4, resolution, settings(profile, Size { recordingWidth, recordingHeight }).qualityPercent };
}

Case caseOf(GIFExportProfile profile, ExportResolution resolution, const char* name)
{
    return { name, ExportFormat::gif, resolution, settings(profile, Size { recordingWidth, recordingHeight }).qualityPercent };
}

// Each estimate of the edited recording lies within a third of the file that the export then writes.
void expectEstimatesWithinAThird(const std::vector<Case>& cases)
{
    test::SizeTrialHarness harness;
    const auto recording = harness.folder / "recording.mov";
    writeRecording(recording);
    const Project project = editedProject(recording);
    for (const Case& chosen : cases) {
        SCOPED_TRACE(chosen.name);
        const auto estimated = harness.estimate(project, chosen, project.totalDuration());
        const std::int64_t exported = harness.exportedBytes(project, chosen);
        ASSERT_TRUE(estimated) << "the trial weighed nothing";
        ASSERT_GT(exported, 0);
        const double ratio = static_cast<double>(*estimated) / static_cast<double>(exported);
        EXPECT_LE(std::abs(ratio - 1), 1.0 / 3) << *estimated << " estimated, " << exported << " exported";
    }
}

}

// The person's bursts fall between the few stretches a trial of three samples took: such a trial
// weighed the still seconds alone and estimated a quarter to a third of the movie.
TEST(ExportSizeTrialEditedProjectTests, MovieEstimatesOfAnEditedRecordingLandWithinAThirdOfTheFile)
{
    expectEstimatesWithinAThird({
        caseOf(VideoExportProfile::smallerFile, ExportResolution::one, "MP4 Share at 1x"),
        caseOf(VideoExportProfile::recommended, ExportResolution::one, "MP4 Standard at 1x"),
        caseOf(VideoExportProfile::highQuality, ExportResolution::one, "MP4 Best at 1x"),
        { "MP4 custom 35 % at 1x", ExportFormat::mp4, ExportResolution::one, 35 },
        caseOf(VideoExportProfile::recommended, ExportResolution::half, "MP4 Standard at 0.5x"),
        { "MP4 custom 80 % at two thirds", ExportFormat::mp4, ExportResolution::twoThirds, 80 },
    });
}

// A GIF's trial encodes some of the export's frames; each must show its own moment, with the zoom,
// the marks and the captions of that moment. Composed at the moment of its place in the trial, and
// from three stretches, they weighed a tenth of the file.
TEST(ExportSizeTrialEditedProjectTests, GifEstimatesOfAnEditedRecordingLandWithinAThirdOfTheFile)
{
    expectEstimatesWithinAThird({
        caseOf(GIFExportProfile::smallerFile, ExportResolution::one, "GIF Share at 1x"),
        caseOf(GIFExportProfile::recommended, ExportResolution::one, "GIF Standard at 1x"),
        caseOf(GIFExportProfile::highQuality, ExportResolution::one, "GIF Best at 1x"),
        { "GIF custom 30 % at 1x", ExportFormat::gif, ExportResolution::one, 30 },
        caseOf(GIFExportProfile::recommended, ExportResolution::half, "GIF Standard at 0.5x"),
        { "GIF custom 70 % at two thirds", ExportFormat::gif, ExportResolution::twoThirds, 70 },
    });
}

}
