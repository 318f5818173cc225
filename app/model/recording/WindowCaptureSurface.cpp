#include "app/model/recording/WindowCaptureSurface.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

WindowCaptureSurface WindowCaptureSurface::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .isResolved = reader.readBool("isResolved"),
        .rect = reader.decodeIfPresent("rect", CodableRect::decode),
        .cornerRadiusRatio = reader.readDoubleIfPresent("cornerRadiusRatio"),
    };
}

nlohmann::json WindowCaptureSurface::encode(const WindowCaptureSurface& surface, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("isResolved", surface.isResolved);
    writer.encodeIfPresent("rect", surface.rect, CodableRect::encode);
    writer.writeDoubleIfPresent("cornerRadiusRatio", surface.cornerRadiusRatio);
    return object;
}

}
