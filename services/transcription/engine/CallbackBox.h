#pragma once

#include "services/transcription/contract/TranscriptionCancellation.h"
#include "services/transcription/engine/SpeechEngine.h"

#include <functional>
#include <mutex>

namespace kestrovane {

// What one recognition run hands the engine's callbacks: the job's cancellation and its progress. Any
// thread of the engine may call in.
class CallbackBox {
public:
    CallbackBox(const TranscriptionCancellation&, std::function<void(double)> progress);
    CallbackBox(const CallbackBox&) = delete;
    CallbackBox& operator=(const CallbackBox&) = delete;

    // Whole percents, clamped to 0...100, reach the progress function as fractions only when they are
    // larger than every one before, and only while the job is not cancelled.
    void report(int percent);

    // The three callbacks with this box as their data.
    SpeechRunCallbacks callbacks();

    // Without a box: progress does nothing, encoding stops and the run aborts.
    static void progress(void* box, int percent);
    static bool encoderBegin(void* box);
    static bool abort(void* box);

private:
    const TranscriptionCancellation& m_cancellation;
    std::function<void(double)> m_progress;
    // Held for a whole report, so that two threads cannot hand their fractions over out of order.
    std::mutex m_deliveryLock;
    std::mutex m_lock;
    int m_previous = -1;
};

}
