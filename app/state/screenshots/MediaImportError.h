#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// Why a movie could not be imported: it has no video stream that moves, or no usable length. The
// user is told that the file has no video to edit (MediaOpenRefusal), never this error's own text.
class MediaImportError : public Error {
public:
    enum class Kind { invalidVideo };

    explicit MediaImportError(Kind);
    Kind kind() const { return m_kind; }

    bool operator==(const MediaImportError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

}
