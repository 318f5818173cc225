#pragma once

#include <string_view>

namespace kestrovane {

// The speech runtime the application's model handling is made for. The transcription service reports
// the runtime it was built with, and the application sends it jobs only when the two are equal.
inline constexpr std::string_view transcriptionRuntimeIdentifier = "whisper.cpp/1.9.1";

}
