#pragma once

#include "platform/json/EnumRawValues.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrovane {

class MainExecutor;

// Why a caption generation was stopped. The raw values are what automation reports about a cancelled
// job, so they never change.
enum class TranscriptGenerationCancellation { user, sourceChanged, editorClosed };

template<>
struct EnumRawValues<TranscriptGenerationCancellation> {
    static constexpr std::string_view typeName = "TranscriptGenerationCancellation";
    static constexpr RawValueCase<TranscriptGenerationCancellation> cases[] = {
        { TranscriptGenerationCancellation::user, "user" },
        { TranscriptGenerationCancellation::sourceChanged, "sourceChanged" },
        { TranscriptGenerationCancellation::editorClosed, "editorClosed" },
    };
};

// How a finished recognition entered the project: as its transcript, because it had none, or beside
// the existing captions as a replacement the user accepts or discards.
enum class TranscriptGenerationDisposition { adopted, staged };

template<>
struct EnumRawValues<TranscriptGenerationDisposition> {
    static constexpr std::string_view typeName = "TranscriptGenerationDisposition";
    static constexpr RawValueCase<TranscriptGenerationDisposition> cases[] = {
        { TranscriptGenerationDisposition::adopted, "adopted" },
        { TranscriptGenerationDisposition::staged, "staged" },
    };
};

// The end of one caption generation, as its starter hears of it.
struct TranscriptGenerationOutcome {
    // The recognition was adopted or staged; captionsEnabled is the project's switch afterwards.
    struct Installed {
        TranscriptGenerationDisposition disposition;
        bool captionsEnabled;
        bool operator==(const Installed&) const = default;
    };
    // One of the automation failure codes of caption generation.
    struct Failed {
        std::string code;
        bool operator==(const Failed&) const = default;
    };
    struct Cancelled {
        TranscriptGenerationCancellation cause;
        bool operator==(const Cancelled&) const = default;
    };
    // The run ended but its result no longer fits the project, or it was no longer the current run.
    struct Invalidated {
        bool operator==(const Invalidated&) const = default;
    };

    std::variant<Installed, Failed, Cancelled, Invalidated> value;

    bool operator==(const TranscriptGenerationOutcome&) const = default;
};

// The one-shot delivery of a generation's outcome: whichever path ends the run, the starter's handler
// runs at most once. Shared by the caption session and the generation's task; main thread only.
class TranscriptGenerationCompletion {
public:
    using Callback = std::function<void(const TranscriptGenerationOutcome&)>;

    // The handler may hold main-thread objects, and the task may be the last owner on a worker: the
    // completion is then destroyed on the executor instead.
    static std::shared_ptr<TranscriptGenerationCompletion> make(MainExecutor&, Callback);

    // The first cause the generation was cancelled for; the session records it.
    std::optional<TranscriptGenerationCancellation> cancellation;

    bool isFinished() const { return m_isFinished; }
    // Hands the outcome to the handler the first time; later deliveries do nothing.
    void deliver(const TranscriptGenerationOutcome&);

private:
    explicit TranscriptGenerationCompletion(Callback);

    Callback m_callback;
    bool m_isFinished = false;
};

}
