#pragma once

#include "platform/error/Error.h"

#include <string_view>

namespace kestrovane {

// The text-recognition service's own error: the request's image data cannot be turned into an image.
// Its description, which the failure reply carries, is the case name.
class OCRServiceError : public Error {
public:
    enum class Kind { couldNotDecodeImage };

    explicit OCRServiceError(Kind);

    Kind kind() const { return m_kind; }
    static std::string_view caseName(Kind);

private:
    Kind m_kind;
};

}
