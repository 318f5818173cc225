#include "app/model/recording/RecordingCompletionOutcome.h"

namespace kestrovane {

std::string_view RecordingCompletionOutcome::logName() const
{
    if (kind == Kind::saved)
        return noticeMessage ? "savedWithNotice" : "saved";
    return noticeMessage ? "failedWithNotice" : "failed";
}

}
