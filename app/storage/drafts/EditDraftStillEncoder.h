#pragma once

#include "platform/error/Error.h"

#include <string>

class QImage;

namespace kestrovane {

// The PNG of a screenshot draft's still, encoded into memory in one pass.
namespace EditDraftStillEncoder {

class EncodingError : public Error {
public:
    enum class Kind { failed };

    static EncodingError failed();

    Kind kind() const noexcept { return Kind::failed; }
    bool operator==(const EncodingError&) const { return true; }

private:
    EncodingError();
};

// The image's PNG bytes; a null image or a failing encoder throws EncodingError::failed.
std::string pngData(const QImage&);

}

}
