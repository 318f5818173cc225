#include "app/model/EditorStateSnapshot.h"

#include "app/model/PersistedEnumDecoder.h"
#include "app/model/PersistedEnumEncoder.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::string_view mosaicStyleKey = "mosaicStyle";

void readColor(const KeyedReader& reader, std::string_view key, RGBAColor& color)
{
    if (auto read = reader.decodeIfPresent(key, RGBAColor::decode))
        color = *read;
}

void readDouble(const KeyedReader& reader, std::string_view key, double& value)
{
    if (auto read = reader.readDoubleIfPresent(key))
        value = *read;
}

void readBool(const KeyedReader& reader, std::string_view key, bool& value)
{
    if (auto read = reader.readBoolIfPresent(key))
        value = *read;
}

// An older or foreign writer may have put anything under "mosaicStyle"; the style is cosmetic, so a
// value that is not even a string is dropped rather than costing the user the document.
MosaicStyle readMosaicStyle(const KeyedReader& reader, PersistedEnumRawValueTable& unknownRawValues)
{
    const nlohmann::json* stored = reader.ifPresent(mosaicStyleKey);
    if (!stored || !stored->is_string())
        return MosaicStyle::pixelate;
    PersistedEnumDecoder enums(reader);
    MosaicStyle style = enums.decode(mosaicStyleKey, MosaicStyle::pixelate);
    unknownRawValues = enums.takeUnknownValues();
    return style;
}

}

EditorStateSnapshot EditorStateSnapshot::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    EditorStateSnapshot snapshot;
    if (auto regions = reader.decodeIfPresent("mosaicRegions", [](const nlohmann::json& list, const CodingPath& listPath) {
            return readArray(list, listPath, CodableRect::decode);
        }))
        snapshot.mosaicRegions = std::move(*regions);
    readDouble(reader, "mosaicBlockSize", snapshot.mosaicBlockSize);
    snapshot.mosaicStyle = readMosaicStyle(reader, snapshot.unknownRawValues);
    readColor(reader, "textColor", snapshot.textColor);
    readColor(reader, "arrowColor", snapshot.arrowColor);
    readColor(reader, "rectangleColor", snapshot.rectangleColor);
    readColor(reader, "ellipseColor", snapshot.ellipseColor);
    readColor(reader, "lineColor", snapshot.lineColor);
    readColor(reader, "freehandColor", snapshot.freehandColor);
    snapshot.numberColor = reader.decodeIfPresent("numberColor", RGBAColor::decode);
    readDouble(reader, "arrowLineWidth", snapshot.arrowLineWidth);
    readDouble(reader, "rectangleLineWidth", snapshot.rectangleLineWidth);
    readDouble(reader, "ellipseLineWidth", snapshot.ellipseLineWidth);
    readDouble(reader, "lineLineWidth", snapshot.lineLineWidth);
    readDouble(reader, "freehandLineWidth", snapshot.freehandLineWidth);
    readDouble(reader, "annotationFontSize", snapshot.annotationFontSize);
    readDouble(reader, "annotationNumberSize", snapshot.annotationNumberSize);
    readBool(reader, "annotationTextBackground", snapshot.annotationTextBackground);
    if (auto filename = reader.readStringIfPresent("exportFilename"))
        snapshot.exportFilename = std::move(*filename);
    readBool(reader, "screenshotImageModified", snapshot.screenshotImageModified);
    return snapshot;
}

nlohmann::json EditorStateSnapshot::encode(const EditorStateSnapshot& snapshot, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeJson("mosaicRegions", encodeArray(snapshot.mosaicRegions, writer.pathFor("mosaicRegions"), CodableRect::encode));
    writer.writeDouble("mosaicBlockSize", snapshot.mosaicBlockSize);
    writer.encode("textColor", snapshot.textColor, RGBAColor::encode);
    writer.encode("arrowColor", snapshot.arrowColor, RGBAColor::encode);
    writer.encode("rectangleColor", snapshot.rectangleColor, RGBAColor::encode);
    writer.encode("ellipseColor", snapshot.ellipseColor, RGBAColor::encode);
    writer.encode("lineColor", snapshot.lineColor, RGBAColor::encode);
    writer.encode("freehandColor", snapshot.freehandColor, RGBAColor::encode);
    writer.writeDouble("arrowLineWidth", snapshot.arrowLineWidth);
    writer.writeDouble("rectangleLineWidth", snapshot.rectangleLineWidth);
    writer.writeDouble("ellipseLineWidth", snapshot.ellipseLineWidth);
    writer.writeDouble("lineLineWidth", snapshot.lineLineWidth);
    writer.writeDouble("freehandLineWidth", snapshot.freehandLineWidth);
    writer.writeDouble("annotationFontSize", snapshot.annotationFontSize);
    writer.writeDouble("annotationNumberSize", snapshot.annotationNumberSize);
    writer.writeBool("annotationTextBackground", snapshot.annotationTextBackground);
    writer.writeString("exportFilename", snapshot.exportFilename);
    writer.writeBool("screenshotImageModified", snapshot.screenshotImageModified);
    writer.encodeIfPresent("numberColor", snapshot.numberColor, RGBAColor::encode);
    PersistedEnumEncoder enums(writer, snapshot.unknownRawValues);
    enums.encode(snapshot.mosaicStyle, mosaicStyleKey);
    return object;
}

}
