#include "app/render/export/core/ExportFailurePolicy.h"

#include "app/model/export/ExportSettings.h"
#include "app/render/export/core/WriterPipelineError.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/writers/MediaWriter.h"

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane::ExportFailurePolicy {

std::vector<ExportEncodeAttempt> encodeAttemptCandidatesFor(double videoQualityPercent)
{
    const auto& candidates = isShareableVideoQuality(videoQualityPercent) ? shareableEncodeAttemptCandidates : encodeAttemptCandidates;
    return { candidates.begin(), candidates.end() };
}

namespace {

constexpr double pollIntervalSeconds = 0.05;

// Where the writer's completion, the time-out, the polls and the caller's cancellation meet: the first
// completion wins and later ones are ignored. Side tasks touch the writer only between enter() and
// leave(), and the caller waits for them to leave, so none of them outlives the call.
class FinishBox {
public:
    bool enter()
    {
        std::lock_guard guard(m_lock);
        if (m_completed)
            return false;
        ++m_runningSideTasks;
        return true;
    }

    void leave()
    {
        {
            std::lock_guard guard(m_lock);
            --m_runningSideTasks;
        }
        m_changed.notify_all();
    }

    void complete(std::exception_ptr failure)
    {
        MainExecutor::Scheduled poll;
        MainExecutor::Scheduled timeout;
        {
            std::lock_guard guard(m_lock);
            if (m_completed)
                return;
            m_completed = true;
            m_failure = std::move(failure);
            poll = std::exchange(m_poll, {});
            timeout = std::exchange(m_timeout, {});
        }
        poll.cancel();
        timeout.cancel();
        m_changed.notify_all();
    }

    bool isCompleted()
    {
        std::lock_guard guard(m_lock);
        return m_completed;
    }

    // Keeps a timer so that completion can cancel it; one made after completion is cancelled at once.
    void keepTimer(MainExecutor::Scheduled FinishBox::*slot, MainExecutor::Scheduled timer)
    {
        {
            std::lock_guard guard(m_lock);
            if (!m_completed) {
                this->*slot = timer;
                return;
            }
        }
        timer.cancel();
    }

    std::exception_ptr waitUntilSettled()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_completed && m_runningSideTasks == 0; });
        return m_failure;
    }

    MainExecutor::Scheduled m_poll;
    MainExecutor::Scheduled m_timeout;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_completed = false;
    int m_runningSideTasks = 0;
    std::exception_ptr m_failure;
};

struct FinishRun {
    FinishBox box;
    MediaWriter& writer;
    std::function<bool()> isCancelled;
    MainExecutor& timers;

    // Runs one side step that may touch the writer, unless the run is already decided.
    template<typename Step>
    void sideTask(Step&& step)
    {
        if (!box.enter())
            return;
        step();
        box.leave();
    }

    void cancelWith(ExportError error)
    {
        writer.cancelWriting();
        box.complete(std::make_exception_ptr(std::move(error)));
    }
};

std::exception_ptr outcomeOf(const MediaWriter& writer)
{
    switch (writer.status()) {
    case MediaWriterStatus::failed:
        return writerFailure(writer.error());
    case MediaWriterStatus::cancelled:
        return std::make_exception_ptr(ExportError::cancelled());
    default:
        return nullptr;
    }
}

void schedulePoll(const std::shared_ptr<FinishRun>& run)
{
    auto timer = run->timers.postAfter(pollIntervalSeconds, [run] {
        bool again = false;
        run->sideTask([&] {
            if (run->isCancelled())
                run->cancelWith(ExportError::cancelled());
            else
                again = true;
        });
        if (again)
            schedulePoll(run);
    });
    run->box.keepTimer(&FinishBox::m_poll, timer);
}

}

std::exception_ptr writerFailure(const std::shared_ptr<const Error>& error)
{
    if (!error)
        return std::make_exception_ptr(ExportError::unknown());
    if (auto exportError = dynamic_cast<const ExportError*>(error.get()))
        return std::make_exception_ptr(*exportError);
    if (auto file = dynamic_cast<const FileError*>(error.get()))
        return std::make_exception_ptr(*file);
    if (auto posix = dynamic_cast<const PosixError*>(error.get()))
        return std::make_exception_ptr(*posix);
    if (auto media = dynamic_cast<const MediaError*>(error.get()))
        return std::make_exception_ptr(*media);
    return std::make_exception_ptr(*error);
}

ExportError normalize(const std::exception& error)
{
    if (auto exportError = dynamic_cast<const ExportError*>(&error))
        return *exportError;
    if (dynamic_cast<const WriterPipelineError*>(&error))
        return ExportError::writerBackpressure();
    if (isMissingFileError(error))
        return ExportError::sourceFileMissing();
    if (isOutOfSpaceError(error))
        return ExportError::diskFull();
    if (auto ours = dynamic_cast<const Error*>(&error))
        return ExportError::underlying(ours->message());
    return ExportError::underlying(error.what());
}

ExportError normalize(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& caught) {
        return caught;
    } catch (const Error& caught) {
        // The original stays reachable beneath the export error, kept alive by its exception.
        std::shared_ptr<const Error> cause(std::make_shared<std::exception_ptr>(error), &caught);
        return normalize(caught).causedBy(std::move(cause));
    } catch (const std::exception& caught) {
        return normalize(caught);
    } catch (...) {
        return ExportError::unknown();
    }
}

std::uint64_t finishTimeoutNanoseconds(double timeoutSeconds)
{
    // Written as "not above" so that NaN, too, counts as one second.
    const double seconds = !(timeoutSeconds > 1.0) ? 1.0 : timeoutSeconds;
    const double nanoseconds = std::round(seconds * 1e9);
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    // 2^64 as a double; anything at or above it does not fit.
    if (!(nanoseconds < 18446744073709551616.0))
        return largest;
    return static_cast<std::uint64_t>(nanoseconds);
}

void finishWritingWithTimeout(MediaWriter& writer, double timeoutSeconds, std::function<bool()> isCancelled, std::stop_token cancellation, MainExecutor& timers)
{
    auto run = std::shared_ptr<FinishRun>(new FinishRun { {}, writer, std::move(isCancelled), timers });
    const double timeout = static_cast<double>(finishTimeoutNanoseconds(timeoutSeconds)) / 1e9;

    std::optional<std::stop_callback<std::function<void()>>> onCancel;
    onCancel.emplace(std::move(cancellation), std::function<void()>([run] { run->sideTask([&] { run->cancelWith(ExportError::cancelled()); }); }));
    run->sideTask([&] {
        if (run->isCancelled())
            run->cancelWith(ExportError::cancelled());
    });

    if (!run->box.isCompleted()) {
        run->box.keepTimer(&FinishBox::m_timeout, timers.postAfter(timeout, [run] {
            run->sideTask([&] { run->cancelWith(ExportError::writerBackpressure()); });
        }));
        schedulePoll(run);
        // The writer holds this handler; it decides nothing once the run is decided.
        writer.finishWriting([run] { run->sideTask([&] { run->box.complete(outcomeOf(run->writer)); }); });
    }

    auto failure = run->box.waitUntilSettled();
    onCancel.reset();
    if (failure)
        std::rethrow_exception(failure);
}

}
