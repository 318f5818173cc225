#include "services/ocr/contract/OCRServiceError.h"

#include <string>

namespace kestrovane {

OCRServiceError::OCRServiceError(Kind kind)
    : Error("OCRServiceError." + std::string(caseName(kind)), std::string(caseName(kind)))
    , m_kind(kind)
{
}

std::string_view OCRServiceError::caseName(Kind kind)
{
    switch (kind) {
    case Kind::couldNotDecodeImage:
        return "couldNotDecodeImage";
    }
    return "couldNotDecodeImage";
}

}
