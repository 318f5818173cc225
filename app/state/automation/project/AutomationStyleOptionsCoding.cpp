#include "app/state/automation/project/AutomationStyleOptions.h"

#include "platform/json/EnumRawValues.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using StylePreset = AutomationStyleOptions::StylePreset;
using Settings = StylePreset::Settings;

void writeStyleStringIfPresent(KeyedWriter& writer, std::string_view key, const std::optional<std::string>& value)
{
    if (value)
        writer.writeString(key, *value);
}

nlohmann::json encodeNames(const std::vector<std::string>& names, const CodingPath& path)
{
    return encodeArray(names, path, [](const std::string& name, const CodingPath&) { return jsonString(name); });
}

std::vector<std::string> decodeNames(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, [](const nlohmann::json& element, const CodingPath& elementPath) { return readString(element, elementPath); });
}

nlohmann::json encodePresets(const std::vector<StylePreset>& presets, const CodingPath& path)
{
    return encodeArray(presets, path, StylePreset::encode);
}

std::vector<StylePreset> decodePresets(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, StylePreset::decode);
}

}

Settings::Background Settings::Background::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("kind"), reader.readStringIfPresent("value") };
}

nlohmann::json Settings::Background::encode(const Background& background, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("kind", background.kind);
    writeStyleStringIfPresent(writer, "value", background.value);
    return object;
}

Settings::Shadow Settings::Shadow::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readBool("enabled"), reader.readDouble("opacity"), reader.readDouble("radius"), reader.readDouble("offsetY") };
}

nlohmann::json Settings::Shadow::encode(const Shadow& shadow, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("enabled", shadow.enabled);
    writer.writeDouble("opacity", shadow.opacity);
    writer.writeDouble("radius", shadow.radius);
    writer.writeDouble("offsetY", shadow.offsetY);
    return object;
}

Settings Settings::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Settings settings;
    settings.background = reader.decode("background", Background::decode);
    settings.border = reader.readString("border");
    settings.padding = reader.readDouble("padding");
    settings.shadow = reader.decode("shadow", Shadow::decode);
    settings.cornerRadius = reader.readDouble("cornerRadius");
    return settings;
}

nlohmann::json Settings::encode(const Settings& settings, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("background", settings.background, Background::encode);
    writer.writeString("border", settings.border);
    writer.writeDouble("padding", settings.padding);
    writer.encode("shadow", settings.shadow, Shadow::encode);
    writer.writeDouble("cornerRadius", settings.cornerRadius);
    return object;
}

StylePreset StylePreset::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    StylePreset preset;
    preset.id = reader.readString("id");
    preset.name = reader.readString("name");
    preset.aspect = reader.readStringIfPresent("aspect");
    preset.settings = reader.decodeIfPresent("settings", Settings::decode);
    return preset;
}

nlohmann::json StylePreset::encode(const StylePreset& preset, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", preset.id);
    writer.writeString("name", preset.name);
    writeStyleStringIfPresent(writer, "aspect", preset.aspect);
    writer.encodeIfPresent("settings", preset.settings, Settings::encode);
    return object;
}

AutomationStyleOptions AutomationStyleOptions::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationStyleOptions options;
    options.builtInStylePresets = reader.decode("builtInStylePresets", decodePresets);
    options.savedStylePresets = reader.decode("savedStylePresets", decodePresets);
    options.borderPresets = reader.decode("borderPresets", decodeNames);
    options.recommendedMeshCount = reader.readInt64IfPresent("recommendedMeshCount");
    options.recommendedGradientCount = reader.readInt64IfPresent("recommendedGradientCount");
    return options;
}

nlohmann::json AutomationStyleOptions::encode(const AutomationStyleOptions& options, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("builtInStylePresets", options.builtInStylePresets, encodePresets);
    writer.encode("savedStylePresets", options.savedStylePresets, encodePresets);
    writer.encode("borderPresets", options.borderPresets, encodeNames);
    writer.writeInt64IfPresent("recommendedMeshCount", options.recommendedMeshCount);
    writer.writeInt64IfPresent("recommendedGradientCount", options.recommendedGradientCount);
    return object;
}

}
