#pragma once

#include "platform/error/Error.h"

#include <memory>
#include <variant>

namespace kestrovane {

// How a segment writer's finish ended when it produced a file.
struct SampleBufferWriterFinishResult {
    // A file was finished, and the error tells what went wrong during the segment.
    struct CompletedWithPartialFailure {
        std::shared_ptr<const Error> error;

        bool operator==(const CompletedWithPartialFailure&) const = default;
    };
    struct Completed {
        bool operator==(const Completed&) const = default;
    };

    std::variant<CompletedWithPartialFailure, Completed> value;

    bool operator==(const SampleBufferWriterFinishResult&) const = default;
};

}
