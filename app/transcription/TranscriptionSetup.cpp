#include "app/transcription/TranscriptionSetup.h"

namespace kestrovane {

const std::shared_ptr<TranscriptionSetup>& TranscriptionSetup::shared()
{
    static const auto setup = std::make_shared<TranscriptionSetup>(TranscriptionSetup {
        std::make_shared<UnavailableTranscriptionModelStore>(), std::make_shared<StartingTranscriptionPreferences>() });
    return setup;
}

}
