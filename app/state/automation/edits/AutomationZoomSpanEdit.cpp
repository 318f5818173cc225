#include "app/state/automation/edits/AutomationZoomSpanEdit.h"

#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

AutomationZoomSpanEdit AutomationZoomSpanEdit::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.decode("spanID", Uuid::decode), reader.decode("project", AutomationProjectInfo::decode) };
}

nlohmann::json AutomationZoomSpanEdit::encode(const AutomationZoomSpanEdit& edit, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("spanID", edit.spanID, Uuid::encode);
    writer.encode("project", edit.project, AutomationProjectInfo::encode);
    return object;
}

}
