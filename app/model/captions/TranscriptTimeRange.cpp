#include "app/model/captions/TranscriptTimeRange.h"

#include "app/model/captions/TranscriptError.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

bool TranscriptTimeRange::isValid(double start, double end)
{
    return std::isfinite(start) && std::isfinite(end) && start >= 0 && end > start;
}

TranscriptTimeRange::TranscriptTimeRange(double start, double end)
    : m_start(start)
    , m_end(end)
{
    if (!isValid(start, end))
        throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
}

TranscriptTimeRange TranscriptTimeRange::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    double start = reader.readDouble("start");
    double end = reader.readDouble("end");
    return TranscriptTimeRange(start, end);
}

nlohmann::json TranscriptTimeRange::encode(const TranscriptTimeRange& range, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("start", range.m_start);
    writer.writeDouble("end", range.m_end);
    return object;
}

}
