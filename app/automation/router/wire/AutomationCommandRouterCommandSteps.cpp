#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

namespace kestrovane::AutomationCommandRouter {

std::string requiredIdentifier(const nlohmann::json& object, AutomationWireCommand command, std::string_view key)
{
    if (auto value = identifier(object, key))
        return std::move(*value);
    throw ArgumentRefusal { std::string(rawValue(command)) + " requires a non-empty \"" + std::string(key) + "\"" };
}

double requiredNumber(const nlohmann::json& object, AutomationWireCommand command, std::string_view key, std::string_view meaning)
{
    if (auto value = number(object, key))
        return *value;
    auto message = std::string(rawValue(command)) + " requires a numeric \"" + std::string(key) + "\"";
    if (!meaning.empty())
        message += " (" + std::string(meaning) + ")";
    throw ArgumentRefusal { std::move(message) };
}

EditorViewModel& editorOf(EditorViewModel* editor)
{
    if (!editor)
        throw AutomationCommandError::noEditor();
    return *editor;
}

std::string succeededCommandReply(AutomationWireCommand command, std::string reply, std::initializer_list<LogField> fields)
{
    logger().info("[auto] " + std::string(rawValue(command)) + " OK", fields);
    return reply;
}

}
