#include "app/capture/encoding/RecordingVideoTiming.h"

namespace kestrovane::RecordingVideoTiming {

bool AudioAdmission::operator==(const AudioAdmission& other) const
{
    return kind == other.kind && MediaTime::compare(end, other.end) == 0 && MediaTime::compare(gap, other.gap) == 0;
}

}
