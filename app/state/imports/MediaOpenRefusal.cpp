#include "app/state/imports/MediaOpenRefusal.h"

#include "app/state/imports/MediaImportFiles.h"
#include "platform/image/ImageDecodeError.h"
#include "platform/media/core/MediaError.h"
#include "platform/text/Localizer.h"
#include "platform/text/NumberText.h"

#include <QSize>
#include <algorithm>
#include <cctype>

namespace kestrovane {

namespace {

struct ReasonName {
    MediaOpenRefusal::Reason reason;
    const char* code;
};

constexpr ReasonName reasonNames[] = {
    { MediaOpenRefusal::Reason::missing, "missing" },
    { MediaOpenRefusal::Reason::notAMovie, "notAMovie" },
    { MediaOpenRefusal::Reason::notAPicture, "notAPicture" },
    { MediaOpenRefusal::Reason::damaged, "damaged" },
    { MediaOpenRefusal::Reason::incomplete, "incomplete" },
    { MediaOpenRefusal::Reason::tooLarge, "tooLarge" },
    { MediaOpenRefusal::Reason::unsupportedFormat, "unsupportedFormat" },
    { MediaOpenRefusal::Reason::noVideo, "noVideo" },
};

const char* codeOf(MediaOpenRefusal::Reason reason)
{
    return std::ranges::find(reasonNames, reason, &ReasonName::reason)->code;
}

std::string sentence(std::string_view format, std::initializer_list<std::string_view> values)
{
    return fillPlaceholders(Localizer::shared().localizedString(format), values);
}

std::string upperCased(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return text;
}

}

MediaOpenRefusal::MediaOpenRefusal(Kind kind, Reason reason, std::string sentence)
    : Error(codeOf(reason), std::move(sentence))
    , m_kind(kind)
    , m_reason(reason)
{
}

MediaOpenRefusal MediaOpenRefusal::forMovie(const std::filesystem::path& file, const MediaError& error)
{
    const std::string name = file.filename();
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        return { Kind::video, Reason::missing, sentence("“%@” is no longer there.", { name }) };
    switch (error.mediaCode()) {
    case MediaError::Code::damaged:
    case MediaError::Code::decodeFailed:
        return { Kind::video, Reason::damaged, sentence("“%@” is a damaged movie.", { name }) };
    case MediaError::Code::unsupportedCodec:
        return { Kind::video, Reason::unsupportedFormat, sentence("“%@” is in a video format that Kestrovane doesn’t support.", { name }) };
    case MediaError::Code::noVideoStream:
        return withoutVideo(file);
    default:
        return { Kind::video, Reason::notAMovie, sentence("“%@” isn’t a movie that Kestrovane can read.", { name }) };
    }
}

MediaOpenRefusal MediaOpenRefusal::withoutVideo(const std::filesystem::path& file)
{
    const std::string name = file.filename();
    return { Kind::video, Reason::noVideo, sentence("“%@” has no video to edit.", { name }) };
}

MediaOpenRefusal MediaOpenRefusal::forPicture(const std::filesystem::path& file, const ImageDecodeError& error)
{
    const std::string name = file.filename();
    const QSize size = error.claimedSize();
    const std::string width = NumberText::groupedInteger(size.width());
    const std::string height = NumberText::groupedInteger(size.height());
    switch (error.imageCode()) {
    case ImageDecodeError::Code::notAPicture:
        return { Kind::image, Reason::notAPicture, sentence("“%@” isn’t a picture that Kestrovane can read.", { name }) };
    case ImageDecodeError::Code::damaged:
        return { Kind::image, Reason::damaged, sentence("“%@” is a damaged picture.", { name }) };
    case ImageDecodeError::Code::incomplete:
        return { Kind::image, Reason::incomplete, sentence("“%@” is incomplete: the file ends before its picture does.", { name }) };
    case ImageDecodeError::Code::tooLarge:
        return { Kind::image, Reason::tooLarge,
            sentence("“%@” is too large a picture (%@ × %@ pixels): Kestrovane opens pictures of up to %@ pixels on a side and %@ "
                     "pixels in all.",
                { name, width, height, NumberText::groupedInteger(ImageDecodeError::largestSide), NumberText::groupedInteger(ImageDecodeError::largestPixelCount) }) };
    case ImageDecodeError::Code::tooLargeForFormat:
        return { Kind::image, Reason::unsupportedFormat,
            sentence("“%@” is too large a picture for its format (%@ × %@ pixels): Kestrovane opens %@ pictures of up to %@ pixels on "
                     "a side and %@ pixels in all.",
                { name, width, height, upperCased(error.format()), NumberText::groupedInteger(MediaImportFiles::importedImageMaximumSide),
                    NumberText::groupedInteger(static_cast<std::int64_t>(MediaImportFiles::importedImageMaximumPixelCount)) }) };
    }
    return { Kind::image, Reason::damaged, sentence("“%@” is a damaged picture.", { name }) };
}

std::string MediaOpenRefusal::alertText() const
{
    const auto& localizer = Localizer::shared();
    return localizer.localizedString(m_kind == Kind::video ? "Couldn’t import video" : "Couldn’t import image") + "\n" + message();
}

}
