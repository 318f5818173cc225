#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "services/transcription/contract/TranscriptionBuild.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrovane {

// The one model of a speech engine that brings its own, installed with it; such a build never asks for a
// model download. The model path names it where a model file's path would.
struct BuiltInTranscriptionModel {
    std::string id;
    std::string displayName;
    std::string engineIdentifier;
    std::string architecture;
    // The acoustic model's folder.
    std::string modelPath;
    std::string languageModelPath;
    std::string dictionaryPath;

    bool operator==(const BuiltInTranscriptionModel&) const = default;
};

// What the application and its transcription service agree on: the service's name, its two remote
// protocols and the request languages.
namespace TranscriptionServiceContract {

inline constexpr std::string_view serviceName = "com.velunor.Kestrovane.TranscriptionService";

// Exported by the service. Operations in declaration order, each answering its reply exactly once
// (cancelJob: has none).
inline constexpr std::string_view serviceProtocolName = "KestrovaneTranscriptionServiceProtocol";
inline constexpr std::string_view pingSelector = "pingWithReply:";
inline constexpr std::string_view validateModelSelector = "validateModelAtPath:jobID:withReply:";
inline constexpr std::string_view startJobSelector = "startJob:progress:withReply:";
inline constexpr std::string_view cancelJobSelector = "cancelJob:";

// Implemented by the caller of startJob:progress:withReply:, called by the service; no reply.
inline constexpr std::string_view progressProtocolName = "KestrovaneTranscriptionProgressReceiving";
inline constexpr std::string_view progressSelector = "job:didReachFraction:";

// The speech engine and version this build's service runs, as ping answers it: "whisper.cpp/1.9.1", or
// "pocketsphinx/" and the installed library's version. The application sends jobs only to a service
// that answers exactly this.
inline constexpr std::string_view runtimeIdentifier = TranscriptionBuild::runtimeIdentifier;

// Present only in a build whose engine brings its own model (PocketSphinx's English model).
const std::optional<BuiltInTranscriptionModel>& builtInModel();

using LanguageSet = std::set<std::string, std::less<>>;

// "auto", "ja" and "en"; "auto" asks the engine to detect the spoken language.
const LanguageSet& supportedLanguages();
// What a request may fall back to when detection fails: "ja" and "en", never "auto".
const LanguageSet& fallbackLanguages();

// The service protocol with the classes each position admits: the request for startJob's argument 0,
// its reply with phrases and pieces, the validation reply, and the progress receiver of startJob's
// argument 1 as a proxy of the progress protocol. The service exports it; the application calls it.
RemoteInterface makeInterface();

}

}
