#include "platform/ipc/RemoteInterface.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace kestrovane {

RemoteInterface::RemoteInterface(std::string protocolName, std::vector<std::string> selectors)
    : m_protocolName(std::move(protocolName))
    , m_selectors(std::move(selectors))
{
}

std::optional<std::string> RemoteInterface::wireClass(const nlohmann::json& value)
{
    if (value.is_string())
        return std::string(stringClass);
    if (value.is_number())
        return std::string(numberClass);
    if (value.is_array())
        return std::string(arrayClass);
    if (value.is_object()) {
        auto found = value.find(classKey);
        if (found != value.end() && found->is_string())
            return found->get<std::string>();
    }
    return std::nullopt;
}

bool RemoteInterface::hasSelector(std::string_view selector) const
{
    return std::find(m_selectors.begin(), m_selectors.end(), selector) != m_selectors.end();
}

void RemoteInterface::requireSelector(const Position& position) const
{
    if (!hasSelector(position.selector))
        throw std::invalid_argument(m_protocolName + " declares no operation " + position.selector);
}

void RemoteInterface::setClasses(const Position& position, ClassSet classes)
{
    requireSelector(position);
    m_classes[position] = std::move(classes);
}

void RemoteInterface::setInterface(const Position& position, RemoteInterface interface)
{
    requireSelector(position);
    m_interfaces[position] = std::make_shared<const RemoteInterface>(std::move(interface));
}

const RemoteInterface::ClassSet& RemoteInterface::classes(const Position& position) const
{
    static const ClassSet plainString { std::string(stringClass) };
    auto found = m_classes.find(position);
    return found == m_classes.end() ? plainString : found->second;
}

bool RemoteInterface::admits(const Position& position, std::string_view className) const
{
    return classes(position).contains(className);
}

const RemoteInterface* RemoteInterface::interface(const Position& position) const
{
    auto found = m_interfaces.find(position);
    return found == m_interfaces.end() ? nullptr : found->second.get();
}

}
