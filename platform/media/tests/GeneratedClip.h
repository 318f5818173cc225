#pragma once

#include "platform/media/core/RgbaPicture.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace kestrovane::test {

// A short video made in a test, stored losslessly (PNG or QuickTime Animation frames in a QuickTime
// file) so that every decoded pixel is exactly the pixel painted.
struct GeneratedClip {
    int width = 64;
    int height = 36;
    // Presentation times in seconds, ascending; frames may be as sparse as a screen recording's.
    std::vector<double> frameTimes;
    // Paints frame `index` into a picture of the clip's size, which starts out black.
    std::function<void(std::size_t index, RgbaPicture&)> paint;
    // How long the last frame stays on screen.
    double lastFrameDuration = 1.0 / 30;
    // Stored in the display matrix: the player turns the picture clockwise by this many degrees.
    int clockwiseRotationDegrees = 0;
    // The index before the samples, so that a reader that cannot seek (a pipe) plays the file.
    bool indexFirst = false;
    // Stored with the painted alpha (RGBA frames) rather than opaque RGB.
    bool keepsAlpha = false;
    // Coded as QuickTime Animation (run lengths of RGB) rather than PNG: as lossless, and decoded many
    // times faster, for long clips of screen content. Opaque RGB only.
    bool runLengthCoded = false;

    // A sine tone beside the pictures, as 16-bit PCM at 48 kHz, muxed in by the ffmpeg program.
    struct Tone {
        double seconds = 1;
        // The sound track starts this much later than the pictures.
        double startOffset = 0;
        int frequency = 440;
    };
    std::optional<Tone> tone;
};

void writeClip(const std::filesystem::path&, const GeneratedClip&);

// Frames every `1 / rate` seconds from 0 up to (not including) `seconds`.
std::vector<double> evenFrameTimes(double seconds, double rate);

// A QuickTime file with a single sound track of silence and no video.
void writeAudioOnlyClip(const std::filesystem::path&, double seconds);

// An MP4 sound file of silence whose only picture is its cover art (an attached picture stream).
void writeAudioWithCoverArtClip(const std::filesystem::path&, double seconds);

// A QuickTime file with a video track that holds no frame.
void writeEmptyVideoClip(const std::filesystem::path&);

// A 64 × 36 H.264 file coded losslessly in YUV by the ffmpeg program (so pictures go through the
// decoder's own colour conversion): a bluish left half (#3080C0) and an orange right half (#E08020),
// at `rate` frames a second for `seconds`. `colorOptions` picks the pixel format and colour tags.
void writeYuvHalvesClip(const std::filesystem::path&, const std::string& colorOptions, int rate, double seconds);

// An H.264 QuickTime file as a camera or screen recorder codes it, written by the ffmpeg program: a
// moving test pattern with a running counter (every picture differs), reordered pictures between the
// key frames, and optionally a sine tone as AAC beside it.
struct MovingPatternClip {
    int width = 160;
    int height = 90;
    double rate = 30;
    double seconds = 2;
    // Pictures from one key frame to the next.
    int keyFrameInterval = 60;
    // Reordered (B) pictures in a row; 0 codes every picture after the one it refers to.
    int bFrames = 3;
    std::optional<int> toneFrequency;
};

void writeMovingPatternClip(const std::filesystem::path&, const MovingPatternClip&);

// How a capture card or a camera sends its pictures: motion JPEG, or raw YUYV 4:2:2 or NV12 frames.
enum class DeviceClipCoding { mjpeg, yuyv422, nv12 };

// A clip shaped like what a capture device sends, written by the ffmpeg program into a NUT file: a
// bluish left half (#3080C0) and an orange right half (#E08020), at `rate` frames a second.
struct DeviceStyleClip {
    DeviceClipCoding coding = DeviceClipCoding::mjpeg;
    int width = 64;
    int height = 36;
    int rate = 30;
    double seconds = 1;
    // A 440 Hz tone as 16-bit PCM beside the pictures.
    bool withSound = false;
    // Motion JPEG only: the second half of the clip is of this size instead.
    std::optional<std::pair<int, int>> laterSize;
};

void writeDeviceStyleClip(const std::filesystem::path&, const DeviceStyleClip&);

// A NUT file (a QuickTime file for a ".mov" name) whose video stream is coded in a format FFmpeg can
// write but has no decoder for.
void writeUndecodableVideoClip(const std::filesystem::path&);

// An MP4 file of a hundred-odd bytes whose chunk offset table declares 100 million entries: 800 MB
// that the demuxer would allocate before it finds that none of them is there.
void writeMovieDeclaringAHugeChunkTable(const std::filesystem::path&);

// A Matroska file as a live stream writes it, through a pipe: plain grey pictures, 16 × 8 at ten a
// second, and a header that names no duration, so a reader learns the length only by reading it through.
void writeLiveStreamClip(const std::filesystem::path&, double seconds);

void fillPicture(RgbaPicture&, int red, int green, int blue);
void fillRectangle(RgbaPicture&, int x, int y, int width, int height, int red, int green, int blue);

}
