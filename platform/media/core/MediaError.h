#pragma once

#include "platform/error/Error.h"

#include <memory>
#include <string>

namespace kestrovane {

// A media file that cannot serve what was asked of it: it does not open, has no picture, a picture
// cannot be decoded at the requested time, or the file cannot be written.
class MediaError : public Error {
public:
    enum class Code {
        openFailed,
        noVideoStream,
        unsupportedCodec,
        invalidTime,
        decodeFailed,
        seekFailed,
        conversionFailed,
        writeFailed,
        incompatibleTracks,
        // The file opened as a still picture, which has no list of timed tracks to load.
        trackListUnavailable,
        // A picture needed more of the file than one request may read (a long stretch without key frames).
        readLimitExceeded,
        // The file's own description of itself cannot be true: it declares tables larger than any movie
        // has.
        damaged,
    };

    // `detail` names the file or the library's own reason; it goes into the details, not the message.
    explicit MediaError(Code, std::string detail = {}, std::shared_ptr<const Error> underlying = {});

    // What FFmpeg reported as `result` while doing `what`: the detail is "what: FFmpeg's text", and when
    // the result is AVERROR(e) of a system error number e (ENOSPC, EACCES, EIO, ...), the underlying
    // error is a PosixError with e, so that walks of the cause chain find it.
    static MediaError fromFFmpeg(Code, const std::string& what, int result);
    // The system error number that an FFmpeg result stands for; none for FFmpeg's own codes.
    static int errorNumberOfFFmpegResult(int result) noexcept;

    Code mediaCode() const noexcept { return m_mediaCode; }
    const std::shared_ptr<const Error>& underlying() const noexcept { return m_underlying; }
    const Error* chainedCause() const noexcept override { return m_underlying.get(); }

    static const char* codeName(Code);

private:
    Code m_mediaCode;
    std::shared_ptr<const Error> m_underlying;
};

}
