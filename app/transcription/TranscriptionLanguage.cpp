#include "app/transcription/TranscriptionLanguage.h"

namespace kestrovane {

std::string_view transcriptionLanguageCode(TranscriptionLanguage language)
{
    switch (language) {
    case TranscriptionLanguage::automatic:
        return "auto";
    case TranscriptionLanguage::japanese:
        return "ja";
    case TranscriptionLanguage::english:
        return "en";
    }
    return "auto";
}

}
