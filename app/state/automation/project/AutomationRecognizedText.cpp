#include "app/state/automation/project/AutomationRecognizedText.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

AutomationRecognizedText::Line AutomationRecognizedText::Line::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("text"), reader.decode("rect", AutomationRectInfo::decode) };
}

nlohmann::json AutomationRecognizedText::Line::encode(const Line& line, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("text", line.text);
    writer.encode("rect", line.rect, AutomationRectInfo::encode);
    return object;
}

AutomationRecognizedText AutomationRecognizedText::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationRecognizedText recognized;
    recognized.text = reader.readString("text");
    recognized.lines = reader.decode("lines", [](const nlohmann::json& lines, const CodingPath& at) { return readArray(lines, at, Line::decode); });
    return recognized;
}

nlohmann::json AutomationRecognizedText::encode(const AutomationRecognizedText& recognized, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("text", recognized.text);
    writer.encode("lines", recognized.lines,
        [](const std::vector<Line>& lines, const CodingPath& at) { return encodeArray(lines, at, Line::encode); });
    return object;
}

}
