#pragma once

#include "app/model/tracks/CaptionSRTSerializer.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/error/Error.h"

#include <filesystem>

namespace kestrovane {

// Saves subtitle text to a file while holding an output-path lease, so that no export or other writer
// targets the same file at the same time.
namespace CaptionSRTWriter {

// Writing failed: the caller cannot tell whether a complete file, a partial one or none is there.
class Failure : public Error {
public:
    enum class Kind { writeOutcomeUnknown };

    explicit Failure(Kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Writes the text atomically (a temporary file beside the destination, flushed and renamed over it).
// Throws ExportError::invalidOutputDestination when the path cannot be leased, before anything is
// written, and Failure::writeOutcomeUnknown when writing fails, a missing destination folder included:
// the folder the user chose is never created. The lease is released on every path and no temporary
// file is left behind.
void write(const CaptionSRTDocument&, const std::filesystem::path& destination, ExportOutputPathRegistry& = ExportOutputPathRegistry::shared());

}

}
