#pragma once

#include "platform/playback/PreviewSeekTarget.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

// The pictures of a source file's first video stream, decoded in order into BGRA images for the
// preview's outputs, with their times from the stream's start. Images come from a pool: one is written
// again only once nothing refers to it any more, so once the pool is warm no frame allocates. Used
// from one thread at a time (the item's decode thread).
class PreviewVideoDecoder {
public:
    // Far above any screen or camera picture, far below what a hostile header could make us allocate.
    static constexpr std::int64_t defaultMaximumPixels = 16384LL * 16384LL;

    // Opens the file through the safe open of source media (a regular local file, the imported
    // containers only). Throws MediaError: openFailed, noVideoStream, unsupportedCodec (also for
    // pictures above the pixel limit).
    static std::unique_ptr<PreviewVideoDecoder> open(const std::string& path, std::int64_t maximumPixels = defaultMaximumPixels);
    ~PreviewVideoDecoder();
    PreviewVideoDecoder(const PreviewVideoDecoder&) = delete;
    PreviewVideoDecoder& operator=(const PreviewVideoDecoder&) = delete;

    // The next picture; none at the end of the stream. A packet the decoder rejects is skipped; a
    // stream that yields no picture at all throws MediaError (decodeFailed).
    std::optional<PreviewVideoOutput::Frame> next();
    // Seeks to the key frame before the target and decodes forward to the picture it lands on; none
    // when the stream has no picture. next() goes on after it.
    std::optional<PreviewVideoOutput::Frame> seek(const PreviewSeekTarget&);

    // Images the pool holds.
    std::size_t pooledImageCount() const;

    struct State;

private:
    explicit PreviewVideoDecoder(std::unique_ptr<State>);
    std::unique_ptr<State> m_state;
};

}
