#pragma once

#include "platform/media/VideoFrameSource.h"

#include <memory>
#include <string>

namespace kestrovane {

// A video file read through FFmpeg: one demuxer, one decoder and one scaler for the source's life,
// never reopened per picture. Pictures are turned upright by the stream's display matrix in quarter
// turns, converted with the stream's own colour matrix and range, without colour management.
class VideoFileFrameSource final : public VideoFrameSource {
public:
    // Throws MediaError (openFailed) when the file cannot be opened or probed, and (unsupportedCodec)
    // when its video stream has no decoder here.
    static std::unique_ptr<VideoFileFrameSource> open(const std::string& path, const Options& = {});

    ~VideoFileFrameSource() override;

    double duration() const override;
    bool hasVideo() const override;
    void readPicture(double time, RgbaPicture&) override;

    struct State;

private:
    explicit VideoFileFrameSource(std::unique_ptr<State>);

    std::unique_ptr<State> m_state;
};

// The production opener: a VideoFileFrameSource.
std::unique_ptr<VideoFrameSource> openVideoFile(const std::string& path, const VideoFrameSource::Options& = {});

}
