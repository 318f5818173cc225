#pragma once

#include "platform/error/Error.h"

#include <string>
#include <vector>

namespace kestrovane {

// Where in a document a value was being read or written: object keys and array indices from the top.
using CodingPath = std::vector<std::string>;

std::string describeCodingPath(const CodingPath&);

// Failure to read or write a structured value. The kinds follow what a reader can find wrong:
// a value of another JSON type, a missing key, a null where a value is required, bytes that are
// not the expected format, or a value a writer cannot represent.
class CodingError : public Error {
public:
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted, invalidValue };

    CodingError(Kind, CodingPath, std::string description);

    Kind kind() const noexcept { return m_kind; }
    const CodingPath& codingPath() const noexcept { return m_codingPath; }
    const std::string& description() const noexcept { return m_description; }

    static const char* kindName(Kind);

private:
    Kind m_kind;
    CodingPath m_codingPath;
    std::string m_description;
};

}
