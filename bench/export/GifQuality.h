#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::bench {

// How faithfully a GIF shows its source: every frame n of the GIF against the source picture on screen
// at n / rate (the latest at or before that time, to within a millisecond), scaled to the GIF's height with ffmpeg's Lanczos
// filter, in RGB, by ffmpeg's ssim and psnr filters. Run after the timed processes, never timed itself.
struct GifQuality {
    int frames = 0;
    double meanSsim = 0;
    double worstSsim = 0;
    // From the mean squared error over all frames, as ffmpeg's psnr filter sums up; its worst frame's.
    double psnr = 0;
    double worstPsnr = 0;

    // The filters that take from a source the picture on screen at each frame's time, as our export
    // takes it: the latest at or before the time, to within a millisecond.
    static std::string pictureOnScreenAtEachFrame(int rate);

    // None when ffmpeg failed or compared no frame; the statistics files go into `folder`.
    static std::optional<GifQuality> measure(const std::filesystem::path& gif, const std::filesystem::path& source, int height, int rate,
        const std::filesystem::path& folder);
};

}
