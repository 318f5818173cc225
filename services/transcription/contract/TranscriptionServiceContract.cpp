#include "services/transcription/contract/TranscriptionServiceContract.h"

#include "services/transcription/contract/RecognizedPhrasePayload.h"
#include "services/transcription/contract/RecognizedWordPayload.h"
#include "services/transcription/contract/TranscriptionJobReply.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "services/transcription/contract/TranscriptionModelValidationReply.h"

namespace kestrovane {

const std::optional<BuiltInTranscriptionModel>& TranscriptionServiceContract::builtInModel()
{
    static const std::optional<BuiltInTranscriptionModel> model = []() -> std::optional<BuiltInTranscriptionModel> {
        const std::string folder(TranscriptionBuild::builtInModelFolder);
        if (folder.empty())
            return std::nullopt;
        return BuiltInTranscriptionModel { "pocketsphinx-en-us", "PocketSphinx English (US)", "pocketsphinx", "en-us", folder + "/en-us/en-us",
            folder + "/en-us/en-us.lm.bin", folder + "/en-us/cmudict-en-us.dict" };
    }();
    return model;
}

const TranscriptionServiceContract::LanguageSet& TranscriptionServiceContract::supportedLanguages()
{
    static const LanguageSet languages { "auto", "ja", "en" };
    return languages;
}

const TranscriptionServiceContract::LanguageSet& TranscriptionServiceContract::fallbackLanguages()
{
    static const LanguageSet languages { "ja", "en" };
    return languages;
}

RemoteInterface TranscriptionServiceContract::makeInterface()
{
    const std::string array(RemoteInterface::arrayClass);
    const std::string string(RemoteInterface::stringClass);
    const std::string number(RemoteInterface::numberClass);
    const std::string startJob(startJobSelector);
    RemoteInterface interface(std::string(serviceProtocolName),
        { std::string(pingSelector), std::string(validateModelSelector), startJob, std::string(cancelJobSelector) });
    interface.setClasses({ startJob, 0, false }, { std::string(TranscriptionJobRequest::registeredName), array, string, number });
    RemoteInterface receiver(std::string(progressProtocolName), { std::string(progressSelector) });
    // The fraction is a plain number.
    receiver.setClasses({ std::string(progressSelector), 1, false }, { number });
    interface.setInterface({ startJob, 1, false }, std::move(receiver));
    interface.setClasses({ startJob, 0, true },
        { std::string(TranscriptionJobReply::registeredName), std::string(RecognizedPhrasePayload::registeredName),
            std::string(RecognizedWordPayload::registeredName), array, string, number });
    interface.setClasses({ std::string(validateModelSelector), 0, true },
        { std::string(TranscriptionModelValidationReply::registeredName), string, number });
    return interface;
}

}
