#pragma once

#include "app/capture/errors/RecordingErrorMapper.h"

#include <optional>
#include <string>

namespace kestrovane {

// Why a recording is being stopped. A stream that stopped by itself carries its classification and
// where the stop was noticed; two such reasons are the same only when both agree.
class RecordingTerminationReason {
public:
    enum class Kind { streamStopped, userRequested, criticalDiskSpace, writerFailure, systemSleep, appTermination };
    // What made the writer fail, where it is known: the person is told a full disk as such.
    enum class WriterFailureCause { unknown, diskFull };

    // Every case but `streamStopped`, which needs its payload.
    static RecordingTerminationReason userRequested() { return RecordingTerminationReason(Kind::userRequested); }
    static RecordingTerminationReason criticalDiskSpace() { return RecordingTerminationReason(Kind::criticalDiskSpace); }
    static RecordingTerminationReason writerFailure(WriterFailureCause cause = WriterFailureCause::unknown)
    {
        RecordingTerminationReason reason(Kind::writerFailure);
        reason.m_writerFailureCause = cause;
        return reason;
    }
    static RecordingTerminationReason systemSleep() { return RecordingTerminationReason(Kind::systemSleep); }
    static RecordingTerminationReason appTermination() { return RecordingTerminationReason(Kind::appTermination); }
    static RecordingTerminationReason streamStopped(RecordingErrorMapper::UnexpectedStopReason classification, std::string context)
    {
        RecordingTerminationReason reason(Kind::streamStopped);
        reason.m_classification = classification;
        reason.m_context = std::move(context);
        return reason;
    }

    Kind kind() const { return m_kind; }
    // Present for `streamStopped` only.
    std::optional<RecordingErrorMapper::UnexpectedStopReason> classification() const { return m_classification; }
    const std::string& context() const { return m_context; }
    // `unknown` for every case but a `writerFailure` whose cause is known.
    WriterFailureCause writerFailureCause() const { return m_writerFailureCause; }

    bool operator==(const RecordingTerminationReason&) const = default;

private:
    explicit RecordingTerminationReason(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::optional<RecordingErrorMapper::UnexpectedStopReason> m_classification;
    std::string m_context;
    WriterFailureCause m_writerFailureCause = WriterFailureCause::unknown;
};

}
