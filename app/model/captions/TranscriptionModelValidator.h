#pragma once

#include "app/model/captions/TranscriptionModelRecord.h"
#include "platform/fs/Url.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// The means of validating a model file: the runtime that validates, recorded with each validation it
// produces, and the check itself. Callers run `validate` off the main thread; it returns a validation
// or throws.
struct TranscriptionModelValidator {
    std::optional<std::string> runtimeIdentifier;
    std::function<TranscriptionModelValidation(const Url& modelFile)> validate;

    // Used before a recognition runtime is connected: fails at once with
    // TranscriptionModelFailure::runtimeUnavailable without looking at the file.
    static TranscriptionModelValidator unavailable();
};

}
