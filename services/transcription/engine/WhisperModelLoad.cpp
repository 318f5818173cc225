#include "services/transcription/engine/WhisperModelRuntime.h"

#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"

namespace kestrovane::WhisperModelRuntime {

namespace {

using Kind = TranscriptionModelFailure::Kind;

constexpr std::string_view whisperEngineIdentifier = "whisper.cpp";

// An engine with a model of its own is never handed a user's file: only the path of that model is
// taken, and nothing is opened here.
void withBuiltInModel(SpeechEngine& engine, const Url& url, bool useGPU, const TranscriptionCancellation& cancellation,
    const ModelOperation& operation)
{
    const auto& builtIn = TranscriptionServiceContract::builtInModel();
    const auto path = url.localFilePath();
    if (!builtIn || !path || *path != builtIn->modelPath)
        throw TranscriptionModelFailure(Kind::unsupportedFormat);
    cancellation.throwIfCancelled();
    auto model = engine.load(nullptr, useGPU);
    if (!model) {
        cancellation.throwIfCancelled();
        // The installed model is the engine's own: when it does not load, the engine is unusable.
        throw TranscriptionModelFailure(Kind::runtimeUnavailable);
    }
    cancellation.throwIfCancelled();
    operation(*model, { builtIn->engineIdentifier, builtIn->architecture, std::nullopt, false });
    cancellation.throwIfCancelled();
}

}

void withLoadedModel(SpeechEngine& engine, const Url& url, bool useGPU, const TranscriptionCancellation& cancellation,
    const ModelOperation& operation)
{
    cancellation.throwIfCancelled();
    engine.checkReady();
    if (!engine.readsModelFiles())
        return withBuiltInModel(engine, url, useGPU, cancellation, operation);

    ModelInput input(url);
    const auto metadata = input.inspect(cancellation);
    cancellation.throwIfCancelled();
    const SpeechModelLoader loader { &input, readModelInput, modelInputAtEnd, closeModelInput };
    // Declared after the input, so the model is freed before the input closes its descriptor.
    auto model = engine.load(&loader, useGPU);
    if (!model) {
        cancellation.throwIfCancelled();
        throw TranscriptionModelFailure(Kind::verificationFailed);
    }
    cancellation.throwIfCancelled();
    const bool consumedExactly = !input.readFailed() && input.nativeOffset() == input.byteCount();
    const bool sizesAgree = model->vocabularyCount() == metadata.vocabularyCount && model->audioStateWidth() == metadata.width
        && model->textLayerCount() == metadata.textLayers;
    if (!consumedExactly || !sizesAgree)
        throw TranscriptionModelFailure(Kind::verificationFailed);
    input.checkIdentity();
    operation(*model, { std::string(whisperEngineIdentifier), metadata.architecture, metadata.quantization, true });
    // A file changed while it was used, or a cancel that came meanwhile, discards what the operation made.
    input.checkIdentity();
    cancellation.throwIfCancelled();
}

}
