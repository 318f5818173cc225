#include "app/model/project/EditorStateSnapshot.h"

#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::string_view mosaicStyleKey = "mosaicStyle";

template<typename T>
void assignIfPresent(T& field, std::optional<T> read)
{
    if (read)
        field = std::move(*read);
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
    assignIfPresent(snapshot.mosaicRegions, reader.decodeIfPresent("mosaicRegions", [](const nlohmann::json& list, const CodingPath& listPath) {
        return readArray(list, listPath, CodableRect::decode);
    }));
    assignIfPresent(snapshot.mosaicBlockSize, reader.readDoubleIfPresent("mosaicBlockSize"));
    snapshot.mosaicStyle = readMosaicStyle(reader, snapshot.unknownRawValues);
    assignIfPresent(snapshot.textColor, reader.decodeIfPresent("textColor", RGBAColor::decode));
    assignIfPresent(snapshot.arrowColor, reader.decodeIfPresent("arrowColor", RGBAColor::decode));
    assignIfPresent(snapshot.rectangleColor, reader.decodeIfPresent("rectangleColor", RGBAColor::decode));
    assignIfPresent(snapshot.ellipseColor, reader.decodeIfPresent("ellipseColor", RGBAColor::decode));
    assignIfPresent(snapshot.lineColor, reader.decodeIfPresent("lineColor", RGBAColor::decode));
    assignIfPresent(snapshot.freehandColor, reader.decodeIfPresent("freehandColor", RGBAColor::decode));
    snapshot.numberColor = reader.decodeIfPresent("numberColor", RGBAColor::decode);
    assignIfPresent(snapshot.arrowLineWidth, reader.readDoubleIfPresent("arrowLineWidth"));
    assignIfPresent(snapshot.rectangleLineWidth, reader.readDoubleIfPresent("rectangleLineWidth"));
    assignIfPresent(snapshot.ellipseLineWidth, reader.readDoubleIfPresent("ellipseLineWidth"));
    assignIfPresent(snapshot.lineLineWidth, reader.readDoubleIfPresent("lineLineWidth"));
    assignIfPresent(snapshot.freehandLineWidth, reader.readDoubleIfPresent("freehandLineWidth"));
    assignIfPresent(snapshot.annotationFontSize, reader.readDoubleIfPresent("annotationFontSize"));
    assignIfPresent(snapshot.annotationNumberSize, reader.readDoubleIfPresent("annotationNumberSize"));
    assignIfPresent(snapshot.annotationTextBackground, reader.readBoolIfPresent("annotationTextBackground"));
    assignIfPresent(snapshot.exportFilename, reader.readStringIfPresent("exportFilename"));
    assignIfPresent(snapshot.screenshotImageModified, reader.readBoolIfPresent("screenshotImageModified"));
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
