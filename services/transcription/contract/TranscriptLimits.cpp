#include "services/transcription/contract/TranscriptLimits.h"

#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"


namespace kestrovane {

bool TranscriptLimits::validIdentifier(std::string_view text)
{
    if (text.empty() || text.size() > maximumIdentifierBytes)
        return false;
    if (text.front() == '/' || text.front() == '~')
        return false;
    if (text.find(':') != std::string_view::npos || text.find('\\') != std::string_view::npos)
        return false;
    // Ill-formed bytes are refused as well: a name that is not text cannot be shown or compared.
    if (!UnicodeScalars::isValidUtf8(text))
        return false;
    return !anyScalar(text, isControlOrFormatScalar);
}

}
