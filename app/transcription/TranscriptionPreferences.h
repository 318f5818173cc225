#pragma once

#include "app/transcription/TranscriptionLanguage.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The user's caption generation settings. Main thread only.
class TranscriptionPreferences {
public:
    struct GenerationSettings {
        // The preferred model.
        std::optional<std::string> modelID;
        TranscriptionLanguage language = TranscriptionLanguage::automatic;
        // Validated vocabulary terms.
        std::vector<std::string> vocabulary;

        bool operator==(const GenerationSettings&) const = default;
    };

    virtual ~TranscriptionPreferences() = default;

    // Throws the TranscriptionVocabulary::Issue of a stored vocabulary that is not valid.
    virtual GenerationSettings generationSettings() const = 0;
};

// The settings of a build without the captions settings pane: nothing has been chosen, so every
// generation uses the starting settings.
class StartingTranscriptionPreferences final : public TranscriptionPreferences {
public:
    GenerationSettings generationSettings() const override { return {}; }
};

}
