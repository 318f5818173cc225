#include "services/transcription/engine/CallbackBox.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

CallbackBox::CallbackBox(const TranscriptionCancellation& cancellation, std::function<void(double)> progress)
    : m_cancellation(cancellation)
    , m_progress(std::move(progress))
{
}

void CallbackBox::report(int percent)
{
    percent = std::clamp(percent, 0, 100);
    std::lock_guard delivery(m_deliveryLock);
    {
        std::lock_guard guard(m_lock);
        if (percent <= m_previous)
            return;
        m_previous = percent;
    }
    if (!m_cancellation.isCancelled() && m_progress)
        m_progress(percent / 100.0);
}

SpeechRunCallbacks CallbackBox::callbacks()
{
    return { progress, encoderBegin, abort, this };
}

void CallbackBox::progress(void* box, int percent)
{
    if (box)
        static_cast<CallbackBox*>(box)->report(percent);
}

bool CallbackBox::encoderBegin(void* box)
{
    return box && !static_cast<CallbackBox*>(box)->m_cancellation.isCancelled();
}

bool CallbackBox::abort(void* box)
{
    return !box || static_cast<CallbackBox*>(box)->m_cancellation.isCancelled();
}

}
