#pragma once

#include "platform/ipc/RemoteInterface.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace kestrovane {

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
