#pragma once

#include "platform/error/Error.h"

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
    };

    // `detail` names the file or the library's own reason; it goes into the details, not the message.
    explicit MediaError(Code, std::string detail = {});

    Code mediaCode() const noexcept { return m_mediaCode; }

    static const char* codeName(Code);

private:
    Code m_mediaCode;
};

}
