#include "platform/media/core/MediaError.h"

#include "platform/fs/PosixError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstring>

namespace kestrovane {

namespace {

struct CodeText {
    MediaError::Code code;
    const char* name;
    const char* message;
};

constexpr CodeText codeTexts[] = {
    { MediaError::Code::openFailed, "mediaOpenFailed", "The media file couldn’t be opened." },
    { MediaError::Code::noVideoStream, "mediaNoVideoStream", "The media file has no video." },
    { MediaError::Code::unsupportedCodec, "mediaUnsupportedCodec", "The video’s format isn’t supported." },
    { MediaError::Code::invalidTime, "mediaInvalidTime", "The requested time isn’t a valid time in the video." },
    { MediaError::Code::decodeFailed, "mediaDecodeFailed", "The video couldn’t be decoded at the requested time." },
    { MediaError::Code::seekFailed, "mediaSeekFailed", "The video couldn’t be positioned at the requested time." },
    { MediaError::Code::conversionFailed, "mediaConversionFailed", "The video’s picture couldn’t be converted." },
    { MediaError::Code::writeFailed, "mediaWriteFailed", "The media file couldn’t be written." },
    { MediaError::Code::incompatibleTracks, "mediaIncompatibleTracks", "The parts of the recording were recorded in different formats." },
    { MediaError::Code::trackListUnavailable, "mediaTrackListUnavailable", "The media file is a picture, not a movie." },
    { MediaError::Code::readLimitExceeded, "mediaReadLimitExceeded", "The video couldn’t be decoded within the reading allowed for one picture." },
    { MediaError::Code::damaged, "mediaDamaged", "The media file is damaged." },
};

const CodeText& textFor(MediaError::Code code)
{
    for (const auto& entry : codeTexts) {
        if (entry.code == code)
            return entry;
    }
    return codeTexts[0];
}

Error::Details detailsFor(const std::string& detail)
{
    if (detail.empty())
        return {};
    return { { "detail", detail } };
}

}

MediaError::MediaError(Code code, std::string detail, std::shared_ptr<const Error> underlying)
    : Error(textFor(code).name, textFor(code).message, detailsFor(detail))
    , m_mediaCode(code)
    , m_underlying(std::move(underlying))
{
}

int MediaError::errorNumberOfFFmpegResult(int result) noexcept
{
    // AVERROR(e) is −e; FFmpeg's own codes are tags of four characters, far outside the system's range.
    if (result >= 0 || result < -4095)
        return 0;
    const int errorNumber = AVUNERROR(result);
    return PosixError::knownErrorNumber(errorNumber) == errorNumber ? errorNumber : 0;
}

MediaError MediaError::fromFFmpeg(Code code, const std::string& what, int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    const std::string detail = what.empty() ? std::string(text) : what + ": " + text;
    std::shared_ptr<const Error> cause;
    if (const int errorNumber = errorNumberOfFFmpegResult(result))
        cause = std::make_shared<PosixError>(errorNumber, what.empty() ? std::string("media") : what);
    return MediaError(code, detail, std::move(cause));
}

const char* MediaError::codeName(Code code)
{
    return textFor(code).name;
}

}
