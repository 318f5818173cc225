#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kestrovane {

// The failure codes that cross between the application and the transcription service: "cancelled",
// "engine." or "model." followed by a case name.
namespace TranscriptionServiceFailure {

inline constexpr std::string_view cancelledCode = "cancelled";

// The code of an error: the cancellation error, a TranscriptionEngineFailure or a
// TranscriptionModelFailure by its case; any other error, and no error at all, as
// "engine.recognitionFailed".
std::string code(const std::exception_ptr&);

// The error a code stands for, by exact, case-sensitive comparison; any code that names nothing
// becomes TranscriptionEngineFailure::recognitionFailed. Every code that code() gives turns back into
// an equal error.
std::exception_ptr error(std::string_view code);

}

}
