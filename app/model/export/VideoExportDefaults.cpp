#include "app/model/export/VideoExportDefaults.h"

#include "app/model/coding/DefaultsJsonRecord.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::optional<double> clamped(std::optional<double> percent)
{
    if (percent)
        return VideoExportDefaultsStore::clampedPercent(*percent);
    return percent;
}

StoredVideoExportDefaults withClampedPercentages(StoredVideoExportDefaults record)
{
    record.videoQualityPercent = clamped(record.videoQualityPercent);
    record.gifQualityPercent = clamped(record.gifQualityPercent);
    return record;
}

std::optional<StoredVideoExportDefaults> decodedRecord(const DefaultsReading& defaults)
{
    auto json = DefaultsJsonRecord::read(defaults, VideoExportDefaultsStore::key);
    if (!json)
        return std::nullopt;
    try {
        return StoredVideoExportDefaults::decode(*json);
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

bool storedValueDecodes(const DefaultsReading& defaults)
{
    return decodedRecord(defaults).has_value();
}

}

StoredVideoExportDefaults StoredVideoExportDefaults::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .resolution = reader.decodeIfPresent("resolution", decodeEnum<ExportResolution>),
        .videoQualityPercent = reader.readDoubleIfPresent("videoQualityPercent"),
        .gifQualityPercent = reader.readDoubleIfPresent("gifQualityPercent"),
    };
}

nlohmann::json StoredVideoExportDefaults::encode(const StoredVideoExportDefaults& record, const CodingPath& path)
{
    nlohmann::json object = nlohmann::json::object();
    KeyedWriter writer(object, path);
    writer.encodeIfPresent("resolution", record.resolution, encodeEnum<ExportResolution>);
    writer.writeDoubleIfPresent("videoQualityPercent", record.videoQualityPercent);
    writer.writeDoubleIfPresent("gifQualityPercent", record.gifQualityPercent);
    return object;
}

double VideoExportDefaultsStore::clampedPercent(double percent)
{
    if (percent <= 0)
        return 0;
    if (percent > 100)
        return 100;
    return percent;
}

std::optional<StoredVideoExportDefaults> VideoExportDefaultsStore::load(const DefaultsReading& defaults)
{
    auto record = decodedRecord(defaults);
    if (!record)
        return std::nullopt;
    return withClampedPercentages(*record);
}

bool VideoExportDefaultsStore::save(const StoredVideoExportDefaults& record, UserDefaults& defaults)
{
    if (!record.resolution && !record.videoQualityPercent && !record.gifQualityPercent)
        return DefaultsJsonRecord::remove(defaults, key, storedValueDecodes);
    auto encode = [&] { return StoredVideoExportDefaults::encode(withClampedPercentages(record)); };
    return DefaultsJsonRecord::write(defaults, key, encode, storedValueDecodes);
}

}
