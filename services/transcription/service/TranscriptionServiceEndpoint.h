#pragma once

#include "platform/exec/MainExecutor.h"
#include "platform/exec/SerialQueue.h"
#include "services/transcription/contract/RecognitionBackend.h"
#include "services/transcription/contract/TranscriptionJobReply.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "services/transcription/contract/TranscriptionModelValidationReply.h"
#include "services/transcription/service/ProgressRelay.h"
#include "services/transcription/service/ServiceJob.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrovane {

// What one connection to the transcription service talks to. Every recognition and validation is
// registered under its job identifier (scoped to this connection), waits for its turn on the work
// queue that all connections share, and is answered exactly once: by its turn, or at once when it is
// refused or cancelled before its turn. A running job that does not stop within the stuck timeout of
// its cancellation calls onStuckAfterCancellation, which in the service ends the process.
//
// The remote operations return at once: they take the lock briefly, register and queue. No reply and
// no progress goes out under a lock.
class TranscriptionServiceEndpoint : public std::enable_shared_from_this<TranscriptionServiceEndpoint> {
public:
    using PingReply = std::function<void(const std::string&)>;
    using JobReply = std::function<void(const TranscriptionJobReply&)>;
    using ValidationReply = std::function<void(const TranscriptionModelValidationReply&)>;

    static constexpr std::size_t maximumPhraseCount = 20'000;
    // A path of this many UTF-8 bytes or more is refused.
    static constexpr std::size_t pathByteLimit = 1024;

    // Heartbeats and stuck checks are timed on `timers`.
    static std::shared_ptr<TranscriptionServiceEndpoint> make(std::shared_ptr<RecognitionBackend> backend, SerialQueue& queue, MainExecutor& timers,
        double heartbeatInterval, double stuckCancellationTimeout, std::function<void()> onStuckAfterCancellation);

    // Answers the engine's runtime identifier at once, on the calling thread.
    void ping(const PingReply&) const;
    void startJob(const TranscriptionJobRequest&, ProgressRelay::Receiver progress, JobReply);
    void cancelJob(const std::string& jobID);
    void validateModel(const std::string& path, const std::string& jobID, ValidationReply);
    // The connection is gone: every job is cancelled and new ones are refused.
    void invalidate();

    struct Private;

private:
    TranscriptionServiceEndpoint(std::shared_ptr<RecognitionBackend>, SerialQueue&, MainExecutor&, double, double, std::function<void()>);

    enum class CancelOutcome { queued, running, nothing };

    std::shared_ptr<ServiceJob> registerJob(const std::string& jobID, std::function<void()> onQueuedCancellation);
    bool begin(const std::string& jobID, const std::shared_ptr<ServiceJob>&);
    void unregister(const std::string& jobID, const std::shared_ptr<ServiceJob>&);
    CancelOutcome markCancelled(const std::string& jobID, const std::shared_ptr<ServiceJob>&);
    void cancel(const std::string& jobID, const std::shared_ptr<ServiceJob>&);
    void armStuckCheck(const std::string& jobID, const std::shared_ptr<ServiceJob>&);
    TranscriptionJobReply run(const TranscriptionJobRequest&, const TranscriptionCancellation&, ProgressRelay&);
    TranscriptionModelValidationReply validate(const std::string& path, const TranscriptionCancellation&);

    const std::shared_ptr<RecognitionBackend> m_backend;
    SerialQueue& m_queue;
    MainExecutor& m_timers;
    const double m_heartbeatInterval;
    const double m_stuckCancellationTimeout;
    const std::function<void()> m_onStuckAfterCancellation;
    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<ServiceJob>, std::less<>> m_jobs;
    bool m_invalidated = false;
};

}
