#include "services/transcription/contract/TranscriptionModelFailure.h"

#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

std::string_view TranscriptionModelFailure::englishMessage(Kind kind)
{
    constexpr std::string_view notFound = "Model file not found.";
    constexpr std::string_view downloadFailedText = "Download failed. Check your connection.";
    constexpr std::string_view unverified = "Download couldn't be verified. Try again.";
    switch (kind) {
    case Kind::storageUnavailable:
        return "Can't access model storage.";
    case Kind::registryCorrupt:
        return "Couldn't read the model list; files are unchanged.";
    case Kind::unsupportedFormat:
        return "Choose a whisper.cpp model (.bin).";
    case Kind::missingFile:
    case Kind::needsReselection:
        return notFound;
    case Kind::runtimeUnavailable:
        return "Speech engine unavailable. Reinstall Kestrovane.";
    case Kind::invalidResponse:
    case Kind::downloadFailed:
        return downloadFailedText;
    case Kind::insufficientSpace:
        return "Not enough free space for this model.";
    case Kind::sizeMismatch:
    case Kind::hashMismatch:
        return unverified;
    case Kind::modelInUse:
        return "Model in use. Try again after captions finish.";
    case Kind::modelAlreadyManaged:
        return "This model is already added.";
    case Kind::modelLimitReached:
        return "Model list is full. Remove one first.";
    case Kind::busy:
        return "Another model task is running.";
    case Kind::verificationFailed:
        return "This model couldn't be loaded.";
    }
    return notFound;
}

std::string TranscriptionModelFailure::displayMessage() const
{
    return Localizer::shared().localizedString(englishMessage(m_kind));
}

// The message is for logs; displayMessage() is what a person reads.
TranscriptionModelFailure::TranscriptionModelFailure(Kind kind)
    : Error("model." + std::string(rawValue(kind)), "The speech model could not be used: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

}
