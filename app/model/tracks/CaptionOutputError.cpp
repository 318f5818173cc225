#include "app/model/tracks/CaptionOutputError.h"

#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

std::string_view CaptionOutputError::englishMessage(Kind kind)
{
    switch (kind) {
    case Kind::invalidTime:
        return "The captions contain an invalid time range.";
    case Kind::textDoesNotFit:
        return "A caption is too long to display. Shorten its text before exporting.";
    case Kind::unfinishedCaptionEdit:
        return "Finish or correct the caption edit before exporting.";
    }
    return "The captions contain an invalid time range.";
}

CaptionOutputError::CaptionOutputError(Kind kind)
    : Error("captionOutput." + std::string(rawValue(kind)), Localizer::shared().localizedString(englishMessage(kind)))
    , m_kind(kind)
{
}

}
