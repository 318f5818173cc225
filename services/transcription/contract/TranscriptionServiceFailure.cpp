#include "services/transcription/contract/TranscriptionServiceFailure.h"

#include "platform/error/CancellationError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

namespace kestrovane {

namespace {

constexpr std::string_view enginePrefix = "engine.";
constexpr std::string_view modelPrefix = "model.";

std::string prefixed(std::string_view prefix, std::string_view caseName)
{
    return std::string(prefix) + std::string(caseName);
}

}

std::string TranscriptionServiceFailure::code(const std::exception_ptr& error)
{
    const std::string otherwise = prefixed(enginePrefix, rawValue(TranscriptionEngineFailure::Kind::recognitionFailed));
    if (!error)
        return otherwise;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::string(cancelledCode);
    } catch (const TranscriptionEngineFailure& failure) {
        return prefixed(enginePrefix, rawValue(failure.kind()));
    } catch (const TranscriptionModelFailure& failure) {
        return prefixed(modelPrefix, rawValue(failure.kind()));
    } catch (...) {
    }
    return otherwise;
}

std::exception_ptr TranscriptionServiceFailure::error(std::string_view code)
{
    if (code == cancelledCode)
        return std::make_exception_ptr(CancellationError());
    if (code.starts_with(enginePrefix)) {
        if (auto kind = enumFromRawValue<TranscriptionEngineFailure::Kind>(code.substr(enginePrefix.size())))
            return std::make_exception_ptr(TranscriptionEngineFailure(*kind));
    }
    if (code.starts_with(modelPrefix)) {
        if (auto kind = enumFromRawValue<TranscriptionModelFailure::Kind>(code.substr(modelPrefix.size())))
            return std::make_exception_ptr(TranscriptionModelFailure(*kind));
    }
    return std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::recognitionFailed));
}

}
