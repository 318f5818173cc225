#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// A file's metadata kept changing while a capture read it, with nothing else of the file changed: the
// caller stops without touching anything.
class DurableFileReadbackError : public Error {
public:
    enum class Phase { openRead, pathReadback, metadataRead };

    explicit DurableFileReadbackError(Phase);

    Phase phase() const noexcept { return m_phase; }

private:
    Phase m_phase;
};

template<>
struct EnumRawValues<DurableFileReadbackError::Phase> {
    static constexpr std::string_view typeName = "DurableFileReadbackError.Phase";
    static constexpr RawValueCase<DurableFileReadbackError::Phase> cases[] = {
        { DurableFileReadbackError::Phase::openRead, "open-read" },
        { DurableFileReadbackError::Phase::pathReadback, "path-readback" },
        { DurableFileReadbackError::Phase::metadataRead, "metadata-read" },
    };
};

}
