#include "app/capture/session/stopping/CaptureStopCompletionBox.h"

namespace kestrovane {

void CaptureStopCompletionBox::complete(std::optional<ScreenCaptureErrorSnapshot> failure)
{
    std::lock_guard guard(m_lock);
    if (m_result)
        return;
    if (failure)
        m_result = Completion(std::move(*failure));
    else
        m_result = Completion(Success {});
}

std::optional<CaptureStopCompletionBox::Completion> CaptureStopCompletionBox::result() const
{
    std::lock_guard guard(m_lock);
    return m_result;
}

}
