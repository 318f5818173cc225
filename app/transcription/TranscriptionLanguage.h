#pragma once


#include <string_view>

namespace kestrovane {

// The language captions are recognised in.
enum class TranscriptionLanguage { automatic, japanese, english };

// The code a recognition request carries for the language: "auto", "ja" or "en".
std::string_view transcriptionLanguageCode(TranscriptionLanguage);

}
