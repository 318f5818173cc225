#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace kestrovane {

class MainExecutor;

// A one-shot timer that runs an action on the main thread after a delay on the continuous clock (so
// a draft that fell due during a suspend is written on wake), unless it is cancelled first.
class EditDraftTimer {
public:
    explicit EditDraftTimer(std::function<void()> onCancel);
    EditDraftTimer(const EditDraftTimer&) = delete;
    EditDraftTimer& operator=(const EditDraftTimer&) = delete;

    // The action is scheduled before the timer is returned. A delay of 0 (or a negative or
    // non-finite one) runs it on the next turn of the main thread.
    static std::shared_ptr<EditDraftTimer> after(MainExecutor&, double delaySeconds, std::function<void()> action);

    // Callable from any thread; onCancel runs at most once however often this is called. Cancelling
    // a timer whose action already started has no effect on that run.
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

}
