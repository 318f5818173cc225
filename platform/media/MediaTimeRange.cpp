#include "platform/media/MediaTimeRange.h"

namespace kestrovane {

namespace {

bool before(const MediaTime& left, const MediaTime& right)
{
    return MediaTime::compare(left, right) < 0;
}

}

bool MediaTimeRange::isValid() const
{
    return start.isValid() && duration.isValid() && duration.epoch == 0 && duration.value >= 0;
}

bool MediaTimeRange::isNumeric() const
{
    return start.isNumeric() && duration.isNumeric() && !before(duration, MediaTime::zero());
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return invalid();
    const MediaTime first = before(start, other.start) ? other.start : start;
    const MediaTime lastEnd = before(end(), other.end()) ? end() : other.end();
    if (!before(first, lastEnd))
        return { first, MediaTime::make(0, first.timeScale > 0 ? first.timeScale : 600) };
    return { first, lastEnd - first };
}

}
