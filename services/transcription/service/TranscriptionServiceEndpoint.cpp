#include "services/transcription/service/TranscriptionServiceEndpoint.h"

#include "platform/error/CancellationError.h"
#include "platform/log/Log.h"
#include "platform/power/SleepInhibitor.h"
#include "services/transcription/contract/MappedPCM.h"
#include "services/transcription/contract/TranscriptLimits.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/contract/TranscriptionServiceFailure.h"
#include "services/transcription/contract/TranscriptionVocabulary.h"

#include <utility>

namespace kestrovane {

namespace {

using EngineKind = TranscriptionEngineFailure::Kind;

const Log& serviceLog()
{
    static const Log instance("TranscriptionService");
    return instance;
}

// Only the form of the path is judged here; the file itself is the engine's and the mapping's to
// look at.
template<typename Failure>
Url fileURL(const std::string& path, const Failure& failure)
{
    if (!path.starts_with('/') || path.find('\0') != std::string::npos || path.size() >= TranscriptionServiceEndpoint::pathByteLimit)
        throw failure;
    return Url::fileUrl(path);
}

TranscriptionJobReply failedJob(const std::string& jobID, const std::string& code)
{
    return TranscriptionJobReply(jobID, code, std::nullopt, {});
}

TranscriptionModelValidationReply failedValidation(const std::string& code)
{
    return TranscriptionModelValidationReply(code, std::nullopt, std::nullopt, std::nullopt, false);
}

std::vector<RecognizedPhrasePayload> phrasePayloads(const std::vector<RecognizedPhrase>& phrases)
{
    std::vector<RecognizedPhrasePayload> payloads;
    payloads.reserve(phrases.size());
    for (const auto& phrase : phrases) {
        std::optional<std::vector<RecognizedWordPayload>> pieces;
        if (phrase.pieces) {
            pieces.emplace();
            pieces->reserve(phrase.pieces->size());
            for (const auto& piece : *phrase.pieces)
                pieces->emplace_back(piece.text, piece.start, piece.end);
        }
        payloads.emplace_back(phrase.start, phrase.end, phrase.text, std::move(pieces));
    }
    return payloads;
}

}

TranscriptionServiceEndpoint::TranscriptionServiceEndpoint(std::shared_ptr<RecognitionBackend> backend, SerialQueue& queue, MainExecutor& timers,
    double heartbeatInterval, double stuckCancellationTimeout, std::function<void()> onStuckAfterCancellation)
    : m_backend(std::move(backend))
    , m_queue(queue)
    , m_timers(timers)
    , m_heartbeatInterval(heartbeatInterval)
    , m_stuckCancellationTimeout(stuckCancellationTimeout)
    , m_onStuckAfterCancellation(std::move(onStuckAfterCancellation))
{
}

std::shared_ptr<TranscriptionServiceEndpoint> TranscriptionServiceEndpoint::make(std::shared_ptr<RecognitionBackend> backend, SerialQueue& queue,
    MainExecutor& timers, double heartbeatInterval, double stuckCancellationTimeout, std::function<void()> onStuckAfterCancellation)
{
    return std::shared_ptr<TranscriptionServiceEndpoint>(new TranscriptionServiceEndpoint(
        std::move(backend), queue, timers, heartbeatInterval, stuckCancellationTimeout, std::move(onStuckAfterCancellation)));
}

void TranscriptionServiceEndpoint::ping(const PingReply& reply) const
{
    reply(m_backend->runtimeIdentifier());
}

// m_lock held.
std::shared_ptr<ServiceJob> TranscriptionServiceEndpoint::registerJob(const std::string& jobID, std::function<void()> onQueuedCancellation)
{
    if (m_invalidated)
        throw CancellationError();
    if (jobID.empty() || jobID.size() > TranscriptLimits::maximumIdentifierBytes || m_jobs.contains(jobID))
        throw TranscriptionEngineFailure(EngineKind::alreadyUsed);
    auto job = std::make_shared<ServiceJob>(std::move(onQueuedCancellation));
    m_jobs.emplace(jobID, job);
    return job;
}

// m_lock held.
bool TranscriptionServiceEndpoint::begin(const std::string& jobID, const std::shared_ptr<ServiceJob>& job)
{
    auto found = m_jobs.find(jobID);
    if (m_invalidated || found == m_jobs.end() || found->second != job || job->cancellation.isCancelled())
        return false;
    job->isRunning = true;
    return true;
}

// m_lock held.
void TranscriptionServiceEndpoint::unregister(const std::string& jobID, const std::shared_ptr<ServiceJob>& job)
{
    auto found = m_jobs.find(jobID);
    if (found != m_jobs.end() && found->second == job)
        m_jobs.erase(found);
}

// m_lock held.
TranscriptionServiceEndpoint::CancelOutcome TranscriptionServiceEndpoint::markCancelled(const std::string& jobID, const std::shared_ptr<ServiceJob>& job)
{
    auto found = m_jobs.find(jobID);
    if (found == m_jobs.end() || found->second != job || job->cancellation.isCancelled())
        return CancelOutcome::nothing;
    job->cancellation.markCancelled();
    if (job->isRunning)
        return CancelOutcome::running;
    m_jobs.erase(found);
    return CancelOutcome::queued;
}

void TranscriptionServiceEndpoint::cancel(const std::string& jobID, const std::shared_ptr<ServiceJob>& job)
{
    CancelOutcome outcome = CancelOutcome::nothing;
    {
        std::lock_guard guard(m_lock);
        outcome = markCancelled(jobID, job);
    }
    if (outcome == CancelOutcome::queued)
        job->replyToQueuedCancellation();
    else if (outcome == CancelOutcome::running)
        armStuckCheck(jobID, job);
}

void TranscriptionServiceEndpoint::armStuckCheck(const std::string& jobID, const std::shared_ptr<ServiceJob>& job)
{
    std::weak_ptr<TranscriptionServiceEndpoint> weak = weak_from_this();
    m_timers.postAfter(m_stuckCancellationTimeout, [weak, jobID, job] {
        auto endpoint = weak.lock();
        if (!endpoint)
            return;
        bool stuck = false;
        {
            std::lock_guard guard(endpoint->m_lock);
            auto found = endpoint->m_jobs.find(jobID);
            stuck = found != endpoint->m_jobs.end() && found->second == job && job->isRunning;
        }
        if (!stuck)
            return;
        serviceLog().fault("A cancelled job did not stop in time", { publicField("jobID", jobID) });
        endpoint->m_onStuckAfterCancellation();
    });
}

void TranscriptionServiceEndpoint::cancelJob(const std::string& jobID)
{
    std::shared_ptr<ServiceJob> job;
    {
        std::lock_guard guard(m_lock);
        auto found = m_jobs.find(jobID);
        if (found == m_jobs.end())
            return;
        job = found->second;
    }
    cancel(jobID, job);
}

void TranscriptionServiceEndpoint::invalidate()
{
    std::map<std::string, std::shared_ptr<ServiceJob>, std::less<>> jobs;
    {
        std::lock_guard guard(m_lock);
        m_invalidated = true;
        jobs = m_jobs;
    }
    for (const auto& [jobID, job] : jobs)
        cancel(jobID, job);
}

void TranscriptionServiceEndpoint::startJob(const TranscriptionJobRequest& request, ProgressRelay::Receiver progress, JobReply reply)
{
    const std::string jobID = request.jobID();
    auto relay = std::make_shared<ProgressRelay>(jobID, std::move(progress), m_timers);
    relay->startHeartbeat(m_heartbeatInterval);
    std::shared_ptr<ServiceJob> job;
    try {
        std::lock_guard guard(m_lock);
        job = registerJob(jobID, [relay, reply, jobID] {
            relay->stopHeartbeat();
            reply(failedJob(jobID, std::string(TranscriptionServiceFailure::cancelledCode)));
        });
    } catch (...) {
        relay->stopHeartbeat();
        reply(failedJob(jobID, TranscriptionServiceFailure::code(std::current_exception())));
        return;
    }
    m_queue.async([endpoint = shared_from_this(), request, job, relay, reply] {
        const std::string& jobID = request.jobID();
        {
            std::lock_guard guard(endpoint->m_lock);
            if (!endpoint->begin(jobID, job))
                return;
        }
        auto answer = endpoint->run(request, job->cancellation, *relay);
        relay->stopHeartbeat();
        {
            std::lock_guard guard(endpoint->m_lock);
            endpoint->unregister(jobID, job);
        }
        reply(answer);
    });
}

TranscriptionJobReply TranscriptionServiceEndpoint::run(const TranscriptionJobRequest& request, const TranscriptionCancellation& cancellation,
    ProgressRelay& relay)
{
    // Held until the job ends, however it ends.
    const auto activity = SleepInhibitor::take("Kestrovane", "Generating captions");
    try {
        cancellation.throwIfCancelled();
        const Url model = fileURL(request.modelPath(), TranscriptionModelFailure(TranscriptionModelFailure::Kind::missingFile));
        const Url audio = fileURL(request.audioPath(), TranscriptionEngineFailure(EngineKind::invalidAudio));
        if (!TranscriptionServiceContract::supportedLanguages().contains(request.language())
            || !TranscriptionServiceContract::fallbackLanguages().contains(request.fallbackLanguage()))
            throw TranscriptionEngineFailure(EngineKind::invalidLanguage);
        try {
            TranscriptionVocabulary::validate(request.vocabulary());
        } catch (const TranscriptionVocabulary::Issue&) {
            throw TranscriptionEngineFailure(EngineKind::invalidVocabulary);
        }
        const MappedPCM pcm(audio, request.frameCount());
        const RecognitionJob job { model, request.language(), request.fallbackLanguage(), request.vocabulary() };
        serviceLog().info("Recognising", { publicField("jobID", request.jobID()), publicField("frames", request.frameCount()),
                                              privateField("audio", request.audioPath()) });
        auto output = m_backend->recognize(job, pcm.samples(), cancellation, [&relay](double fraction) { relay.report(fraction); });
        // A result that arrives after the cancel is thrown away.
        cancellation.throwIfCancelled();
        if (output.phrases.size() > maximumPhraseCount)
            throw TranscriptionEngineFailure(EngineKind::invalidRecognition);
        return TranscriptionJobReply(request.jobID(), std::nullopt, output.language, phrasePayloads(output.phrases));
    } catch (...) {
        const std::string code = TranscriptionServiceFailure::code(std::current_exception());
        serviceLog().info("A job failed", { publicField("jobID", request.jobID()), publicField("code", code) });
        return failedJob(request.jobID(), code);
    }
}

void TranscriptionServiceEndpoint::validateModel(const std::string& path, const std::string& jobID, ValidationReply reply)
{
    std::shared_ptr<ServiceJob> job;
    try {
        std::lock_guard guard(m_lock);
        job = registerJob(jobID, [reply] { reply(failedValidation(std::string(TranscriptionServiceFailure::cancelledCode))); });
    } catch (...) {
        reply(failedValidation(TranscriptionServiceFailure::code(std::current_exception())));
        return;
    }
    m_queue.async([endpoint = shared_from_this(), path, jobID, job, reply] {
        {
            std::lock_guard guard(endpoint->m_lock);
            if (!endpoint->begin(jobID, job))
                return;
        }
        auto answer = endpoint->validate(path, job->cancellation);
        {
            std::lock_guard guard(endpoint->m_lock);
            endpoint->unregister(jobID, job);
        }
        reply(answer);
    });
}

TranscriptionModelValidationReply TranscriptionServiceEndpoint::validate(const std::string& path, const TranscriptionCancellation& cancellation)
{
    try {
        cancellation.throwIfCancelled();
        const Url model = fileURL(path, TranscriptionModelFailure(TranscriptionModelFailure::Kind::missingFile));
        const auto info = m_backend->validateModel(model, cancellation);
        cancellation.throwIfCancelled();
        return TranscriptionModelValidationReply(std::nullopt, info.engineIdentifier, info.architecture, info.quantization, info.supportsVocabulary);
    } catch (...) {
        return failedValidation(TranscriptionServiceFailure::code(std::current_exception()));
    }
}

}
