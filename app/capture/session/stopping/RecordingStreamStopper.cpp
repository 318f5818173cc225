#include "app/capture/session/stopping/RecordingStreamStopper.h"

#include "app/capture/log/RecorderLog.h"
#include "app/capture/session/stopping/CaptureStopCompletionBox.h"

#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace kestrovane {

namespace {

struct StopRun {
    RecordingStreamStopper::Now now;
    RecordingStreamStopper::Sleep sleep;
    std::shared_ptr<CaptureStopCompletionBox> box;
    double start = 0;
    double softTimeout = 0;
    double hardTimeout = 0;
    std::string context;
    std::stop_token cancellation;
    RecordingStreamStopper::Continuation continuation;
    bool warned = false;

    void finish(RecordingStreamStopper::Result result)
    {
        auto continuation = std::move(this->continuation);
        continuation(std::move(result));
    }
};

std::string seconds(double value, int fractionDigits)
{
    return fixedPointText(value, fractionDigits) + "s";
}

void finishAnswered(StopRun& run, const CaptureStopCompletionBox::Completion& completion)
{
    if (const auto* failure = std::get_if<ScreenCaptureErrorSnapshot>(&completion)) {
        run.finish(std::make_exception_ptr(failure->error()));
        return;
    }
    const double elapsed = run.now() - run.start;
    if (elapsed > run.softTimeout) {
        recorderLog().error(run.context + " stopCapture completed in " + seconds(elapsed, 3) + " (exceeded soft timeout "
            + seconds(run.softTimeout, 0) + ")");
        run.finish(RecordingStreamStopper::Outcome::softTimedOut);
        return;
    }
    recorderLog().info(run.context + " stopCapture completed in " + seconds(elapsed, 3));
    run.finish(RecordingStreamStopper::Outcome::completed);
}

void poll(const std::shared_ptr<StopRun>& run)
{
    if (auto answer = run->box->result()) {
        finishAnswered(*run, *answer);
        return;
    }
    if (run->cancellation.stop_requested()) {
        run->finish(std::make_exception_ptr(CancellationError()));
        return;
    }
    const double elapsed = run->now() - run->start;
    // Written as "not below" so that a time-out that is not a number ends the wait at once instead of
    // polling forever with no time left to sleep.
    if (!(elapsed < run->hardTimeout)) {
        recorderLog().error(run->context + " stopCapture HARD timed out after " + seconds(elapsed, 3) + " (hard="
            + seconds(run->hardTimeout, 0) + ")");
        // The request stays outstanding; a later answer only fills the box.
        run->finish(RecordingStreamStopper::Outcome::hardTimedOut);
        return;
    }
    if (elapsed >= run->softTimeout && !run->warned) {
        recorderLog().error(run->context + " stopCapture still running after soft timeout " + seconds(run->softTimeout, 0));
        run->warned = true;
    }
    const double step = std::min(0.1, run->hardTimeout - elapsed);
    run->sleep(step, run->cancellation, [run](std::exception_ptr failure) {
        if (failure)
            run->finish(std::move(failure));
        else
            poll(run);
    });
}

// One executor timer that ends early, with a CancellationError, when its token is cancelled.
struct ExecutorWait {
    std::atomic<bool> ended = false;
    std::function<void(std::exception_ptr)> done;
    MainExecutor::Scheduled timer;
    std::optional<std::stop_callback<std::function<void()>>> cancellation;

    void end(std::exception_ptr failure)
    {
        cancellation.reset();
        auto done = std::move(this->done);
        done(std::move(failure));
    }
};

RecordingStreamStopper::Sleep executorSleep(MainExecutor& executor)
{
    return [&executor](double seconds, std::stop_token token, std::function<void(std::exception_ptr)> done) {
        auto wait = std::make_shared<ExecutorWait>();
        wait->done = std::move(done);
        wait->timer = executor.postAfter(seconds, [wait] {
            if (!wait->ended.exchange(true))
                wait->end(nullptr);
        });
        // Weak, so that a wait whose timer the executor dropped is released rather than kept by its own
        // cancellation handler.
        std::weak_ptr<ExecutorWait> weakWait = wait;
        wait->cancellation.emplace(std::move(token), std::function<void()>([weakWait, &executor] {
            auto wait = weakWait.lock();
            if (!wait || wait->ended.exchange(true))
                return;
            wait->timer.cancel();
            executor.post([wait] { wait->end(std::make_exception_ptr(CancellationError())); });
        }));
    };
}

}

RecordingStreamStopper::RecordingStreamStopper(MainExecutor& executor)
    : RecordingStreamStopper([&executor] { return executor.clock().hostNow(); }, executorSleep(executor))
{
}

RecordingStreamStopper::RecordingStreamStopper(Now now, Sleep sleep)
    : m_now(std::move(now))
    , m_sleep(std::move(sleep))
{
}

void RecordingStreamStopper::stop(Request request, double softTimeoutSeconds, double hardTimeoutSeconds, std::string context,
    std::stop_token cancellation, Continuation continuation) const
{
    auto run = std::make_shared<StopRun>();
    run->now = m_now;
    run->sleep = m_sleep;
    run->box = std::make_shared<CaptureStopCompletionBox>();
    run->start = m_now();
    run->softTimeout = softTimeoutSeconds;
    run->hardTimeout = hardTimeoutSeconds;
    run->context = std::move(context);
    run->cancellation = std::move(cancellation);
    run->continuation = std::move(continuation);
    request([box = run->box](std::optional<ScreenCaptureErrorSnapshot> answer) { box->complete(std::move(answer)); });
    poll(run);
}

}
