#include "platform/image/ImageDecodeError.h"

namespace kestrovane {

namespace {

struct CodeText {
    ImageDecodeError::Code code;
    const char* name;
    const char* message;
};

constexpr CodeText codeTexts[] = {
    { ImageDecodeError::Code::notAPicture, "imageNotAPicture", "The file isn’t a picture." },
    { ImageDecodeError::Code::damaged, "imageDamaged", "The picture is damaged." },
    { ImageDecodeError::Code::incomplete, "imageIncomplete", "The picture is incomplete." },
    { ImageDecodeError::Code::tooLarge, "imageTooLarge", "The picture is too large." },
    { ImageDecodeError::Code::tooLargeForFormat, "imageTooLargeForFormat", "The picture is too large for its format." },
};

const CodeText& textFor(ImageDecodeError::Code code)
{
    for (const auto& entry : codeTexts) {
        if (entry.code == code)
            return entry;
    }
    return codeTexts[0];
}

Error::Details detailsFor(QSize size, const std::string& format)
{
    Error::Details details;
    if (size.isValid())
        details["claimedSize"] = std::to_string(size.width()) + "x" + std::to_string(size.height());
    if (!format.empty())
        details["format"] = format;
    return details;
}

}

ImageDecodeError::ImageDecodeError(Code code, QSize claimedSize, std::string format)
    : Error(textFor(code).name, textFor(code).message, detailsFor(claimedSize, format))
    , m_imageCode(code)
    , m_claimedSize(claimedSize)
    , m_format(std::move(format))
{
}

}
