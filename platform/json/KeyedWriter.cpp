#include "platform/json/KeyedWriter.h"

#include "platform/json/JsonScalars.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

KeyedWriter::KeyedWriter(nlohmann::json& object, CodingPath codingPath)
    : m_object(object)
    , m_codingPath(std::move(codingPath))
{
    if (!m_object.is_object())
        m_object = nlohmann::json::object();
}

CodingPath KeyedWriter::pathFor(std::string_view key) const
{
    CodingPath path = m_codingPath;
    path.emplace_back(key);
    return path;
}

void KeyedWriter::writeString(std::string_view key, std::string_view value)
{
    m_object[std::string(key)] = std::string(value);
}

void KeyedWriter::writeBool(std::string_view key, bool value)
{
    m_object[std::string(key)] = value;
}

void KeyedWriter::writeDouble(std::string_view key, double value)
{
    // The member's path is built only for the failure: long arrays of small objects write many doubles.
    if (!std::isfinite(value))
        requireFinite(value, pathFor(key));
    m_object[std::string(key)] = value;
}

void KeyedWriter::writeInt64(std::string_view key, std::int64_t value)
{
    m_object[std::string(key)] = value;
}

void KeyedWriter::writeUInt64(std::string_view key, std::uint64_t value)
{
    m_object[std::string(key)] = value;
}

void KeyedWriter::writeJson(std::string_view key, nlohmann::json value)
{
    m_object[std::string(key)] = std::move(value);
}

void KeyedWriter::writeDoubleIfPresent(std::string_view key, const std::optional<double>& value)
{
    if (value)
        writeDouble(key, *value);
}

void KeyedWriter::writeInt64IfPresent(std::string_view key, const std::optional<std::int64_t>& value)
{
    if (value)
        writeInt64(key, *value);
}

}
