#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <string>

namespace kestrovane {

class ImageDecodeError;
class MediaError;

// Why a file offered for editing did not open, carried from the reader that refused it to the alert:
// the code names the reason, the message is one sentence that names the file and what is wrong.
class MediaOpenRefusal : public Error {
public:
    enum class Reason { missing, notAMovie, notAPicture, damaged, incomplete, tooLarge, unsupportedFormat, noVideo };
    enum class Kind { video, image };

    static MediaOpenRefusal forMovie(const std::filesystem::path&, const MediaError&);
    // A movie the container reads, without a video stream that moves or without a length.
    static MediaOpenRefusal withoutVideo(const std::filesystem::path&);
    static MediaOpenRefusal forPicture(const std::filesystem::path&, const ImageDecodeError&);

    Reason reason() const noexcept { return m_reason; }
    Kind kind() const noexcept { return m_kind; }
    // What the alert shows: "Couldn’t import video" (or image), then the sentence on a line of its own.
    std::string alertText() const;

private:
    MediaOpenRefusal(Kind, Reason, std::string sentence);

    Kind m_kind;
    Reason m_reason;
};

}
