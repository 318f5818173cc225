#pragma once

#include "app/model/captions/TranscriptionModelRecord.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// A model that can be downloaded; not stored.
struct TranscriptionModelDownload {
    std::string id;
    std::string displayName;
    Url url;
    // The exact size of the file.
    std::int64_t byteCount = 0;
    // The expected SHA-256 of the file, lower-case hexadecimal.
    std::string sha256;

    bool operator==(const TranscriptionModelDownload&) const = default;
};

// What an entry's model can do now.
enum class TranscriptionModelStatus { notDownloaded, checking, downloading, verifying, available, needsValidation, missing, unsupported, failed };

template<>
struct EnumRawValues<TranscriptionModelStatus> {
    using Status = TranscriptionModelStatus;
    static constexpr std::string_view typeName = "TranscriptionModelStatus";
    static constexpr RawValueCase<Status> cases[] = {
        { Status::notDownloaded, "notDownloaded" },
        { Status::checking, "checking" },
        { Status::downloading, "downloading" },
        { Status::verifying, "verifying" },
        { Status::available, "available" },
        { Status::needsValidation, "needsValidation" },
        { Status::missing, "missing" },
        { Status::unsupported, "unsupported" },
        { Status::failed, "failed" },
    };
};

// The model store's current operation.
enum class TranscriptionModelOperationState { idle, checking, downloading, verifying, importing, removing, cancelling };

template<>
struct EnumRawValues<TranscriptionModelOperationState> {
    using State = TranscriptionModelOperationState;
    static constexpr std::string_view typeName = "TranscriptionModelOperationState";
    static constexpr RawValueCase<State> cases[] = {
        { State::idle, "idle" },
        { State::checking, "checking" },
        { State::downloading, "downloading" },
        { State::verifying, "verifying" },
        { State::importing, "importing" },
        { State::removing, "removing" },
        { State::cancelling, "cancelling" },
    };
};

// How far the model store's current operation is; the fraction lies in 0...1, none when the share
// done is not known.
struct TranscriptionModelProgress {
    TranscriptionModelOperationState state = TranscriptionModelOperationState::idle;
    std::optional<double> fraction;

    bool operator==(const TranscriptionModelProgress&) const = default;
};

// One row of the model list the user sees; not stored.
struct TranscriptionModelEntry {
    std::string id;
    std::string displayName;
    TranscriptionModelOrigin origin = TranscriptionModelOrigin::downloaded;
    std::optional<std::int64_t> byteCount;
    TranscriptionModelStatus status = TranscriptionModelStatus::checking;
    std::optional<TranscriptionModelValidation> validation;

    bool operator==(const TranscriptionModelEntry&) const = default;
};

}
