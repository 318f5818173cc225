#include "platform/json/CodingError.h"

namespace kestrovane {

std::string describeCodingPath(const CodingPath& path)
{
    if (path.empty())
        return "the top level";
    std::string text;
    for (const auto& component : path) {
        if (!text.empty())
            text += '.';
        text += component;
    }
    return text;
}

const char* CodingError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::typeMismatch:
        return "typeMismatch";
    case Kind::keyNotFound:
        return "keyNotFound";
    case Kind::valueNotFound:
        return "valueNotFound";
    case Kind::dataCorrupted:
        return "dataCorrupted";
    case Kind::invalidValue:
        return "invalidValue";
    }
    return "unknown";
}

CodingError::CodingError(Kind kind, CodingPath codingPath, std::string description)
    : Error(std::string("coding.") + kindName(kind),
          description + " (at " + describeCodingPath(codingPath) + ")",
          {{"codingPath", describeCodingPath(codingPath)}})
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_description(std::move(description))
{
}

}
