#include "app/model/annotations/Annotation.h"

#include "app/model/coding/PointCoding.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/text/CanonicalEquivalence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

// Each payload reads and writes its own members; a case's members are all required.
Annotation::Text decodePayload(std::type_identity<Annotation::Text>, const KeyedReader& reader)
{
    return { reader.readString("content"), reader.decode("position", decodePoint), reader.readDouble("fontSize") };
}

void encodePayload(const Annotation::Text& text, KeyedWriter& writer)
{
    writer.writeString("content", text.content);
    writer.encode("position", text.position, encodePoint);
    writer.writeDouble("fontSize", text.fontSize);
}

Annotation::Number decodePayload(std::type_identity<Annotation::Number>, const KeyedReader& reader)
{
    return { reader.readInt64("value"), reader.decode("position", decodePoint), reader.readDouble("size") };
}

void encodePayload(const Annotation::Number& number, KeyedWriter& writer)
{
    writer.writeInt64("value", number.value);
    writer.encode("position", number.position, encodePoint);
    writer.writeDouble("size", number.size);
}

template<Annotation::CornerShape shape>
Annotation::Corners<shape> decodePayload(std::type_identity<Annotation::Corners<shape>>, const KeyedReader& reader)
{
    return { reader.decode("start", decodePoint), reader.decode("end", decodePoint) };
}

template<Annotation::CornerShape shape>
void encodePayload(const Annotation::Corners<shape>& corners, KeyedWriter& writer)
{
    writer.encode("start", corners.start, encodePoint);
    writer.encode("end", corners.end, encodePoint);
}

Annotation::Loupe decodePayload(std::type_identity<Annotation::Loupe>, const KeyedReader& reader)
{
    return { reader.decode("start", decodePoint), reader.decode("end", decodePoint), reader.readDouble("magnification") };
}

void encodePayload(const Annotation::Loupe& loupe, KeyedWriter& writer)
{
    writer.encode("start", loupe.start, encodePoint);
    writer.encode("end", loupe.end, encodePoint);
    writer.writeDouble("magnification", loupe.magnification);
}

Annotation::Freehand decodePayload(std::type_identity<Annotation::Freehand>, const KeyedReader& reader)
{
    return { reader.decode("points", [](const nlohmann::json& list, const CodingPath& path) { return readArray(list, path, decodePoint); }) };
}

void encodePayload(const Annotation::Freehand& freehand, KeyedWriter& writer)
{
    writer.writeJson("points", encodeArray(freehand.points, writer.pathFor("points"), encodePoint));
}

constexpr std::size_t kindCount = std::variant_size_v<Annotation::Kind>;

template<std::size_t... index>
constexpr std::array<std::string_view, kindCount> kindCaseNames(std::index_sequence<index...>)
{
    return { std::variant_alternative_t<index, Annotation::Kind>::caseName... };
}

constexpr auto caseNames = kindCaseNames(std::make_index_sequence<kindCount>());

using PayloadDecoder = Annotation::Kind (*)(const KeyedReader&);

template<std::size_t... index>
constexpr std::array<PayloadDecoder, kindCount> payloadDecoders(std::index_sequence<index...>)
{
    return { [](const KeyedReader& reader) -> Annotation::Kind {
        return decodePayload(std::type_identity<std::variant_alternative_t<index, Annotation::Kind>>(), reader);
    }... };
}

constexpr auto decoders = payloadDecoders(std::make_index_sequence<kindCount>());

}

bool AnnotationKinds::Text::operator==(const Text& other) const
{
    return position == other.position && fontSize == other.fontSize && canonicallyEquivalent(content, other.content);
}

Annotation::Kind Annotation::decodeKind(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    std::size_t found = kindCount;
    std::size_t recognised = 0;
    for (std::size_t index = 0; index < kindCount; ++index) {
        if (reader.contains(caseNames[index])) {
            found = index;
            ++recognised;
        }
    }
    // A kind added by a newer release has no case key we know; it cannot be drawn, so the read fails
    // instead of guessing.
    if (recognised != 1)
        throw CodingError(CodingError::Kind::typeMismatch, path, "Invalid number of keys found, expected one.");
    std::string_view key = caseNames[found];
    KeyedReader payload(reader.required(key), reader.pathFor(key));
    return decoders[found](payload);
}

nlohmann::json Annotation::encodeKind(const Kind& kind, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    std::visit([&](const auto& payload) {
        std::string_view key = std::decay_t<decltype(payload)>::caseName;
        nlohmann::json members;
        KeyedWriter payloadWriter(members, writer.pathFor(key));
        encodePayload(payload, payloadWriter);
        writer.writeJson(key, std::move(members));
    }, kind);
    return object;
}

Annotation Annotation::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Annotation annotation;
    annotation.id = reader.decode("id", Uuid::decode);
    annotation.kind = reader.decode("kind", decodeKind);
    annotation.color = reader.decode("color", RGBAColor::decode);
    annotation.lineWidth = reader.readDouble("lineWidth");
    annotation.textBackground = reader.readBoolIfPresent("textBackground").value_or(true);
    annotation.videoTiming = reader.decodeIfPresent("videoTiming", VideoAnnotationTiming::decode);
    return annotation;
}

nlohmann::json Annotation::encode(const Annotation& annotation, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", annotation.id.string());
    writer.encode("kind", annotation.kind, encodeKind);
    writer.encode("color", annotation.color, RGBAColor::encode);
    writer.writeDouble("lineWidth", annotation.lineWidth);
    writer.writeBool("textBackground", annotation.textBackground);
    writer.encodeIfPresent("videoTiming", annotation.videoTiming, VideoAnnotationTiming::encode);
    return object;
}

namespace {

bool isFinitePoint(const Point& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

bool hasFinitePayload(const Annotation::Text& text) { return isFinitePoint(text.position) && std::isfinite(text.fontSize); }
bool hasFinitePayload(const Annotation::Number& number) { return isFinitePoint(number.position) && std::isfinite(number.size); }
template<Annotation::CornerShape shape>
bool hasFinitePayload(const Annotation::Corners<shape>& corners) { return isFinitePoint(corners.start) && isFinitePoint(corners.end); }
bool hasFinitePayload(const Annotation::Loupe& loupe)
{
    return isFinitePoint(loupe.start) && isFinitePoint(loupe.end) && std::isfinite(loupe.magnification);
}
bool hasFinitePayload(const Annotation::Freehand& freehand) { return std::ranges::all_of(freehand.points, isFinitePoint); }

}

bool Annotation::hasFiniteGeometry() const
{
    return std::isfinite(lineWidth) && std::visit([](const auto& payload) { return hasFinitePayload(payload); }, kind);
}


}
