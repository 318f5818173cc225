#include "app/model/recording/RecordingInputSidecar.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/JsonScalars.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane::RecordingInputSidecar {

namespace {

// A key with null counts as absent.
const nlohmann::json* present(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key)
{
    if (const auto* value = present(object, key))
        return *value;
    throw std::out_of_range(key);
}

template<typename Value, typename Reader>
std::optional<Value> optionalValue(const nlohmann::json& object, const char* key, Reader read)
{
    if (const auto* value = present(object, key))
        return read(*value, CodingPath {});
    return std::nullopt;
}

std::optional<double> optionalNumber(const nlohmann::json& object, const char* key)
{
    return optionalValue<double>(object, key, readDouble);
}

Header decodeHeader(const nlohmann::json& json)
{
    if (!json.is_object())
        throwTypeMismatch("Dictionary", json, {});
    return {
        readDouble(required(json, "sampleRate")),
        readDouble(required(json, "recordingWidth")),
        readDouble(required(json, "recordingHeight")),
        readDouble(required(json, "motionReferenceWidth")),
        readDouble(required(json, "motionReferenceHeight")),
        optionalNumber(json, "referenceDisplayHeight"),
        readBool(required(json, "isWindowCapture")),
        readBool(required(json, "preservesAlpha")),
        readDouble(required(json, "pixelScale")),
        readDouble(required(json, "windowCornerRadius")),
    };
}

std::vector<std::vector<double>> decodeFrames(const nlohmann::json& json)
{
    if (!json.is_array())
        throwTypeMismatch("Array", json, {});
    std::vector<std::vector<double>> frames;
    frames.reserve(json.size());
    for (const auto& frame : json) {
        if (!frame.is_array())
            throwTypeMismatch("Array", frame, {});
        auto& numbers = frames.emplace_back();
        for (const auto& number : frame)
            numbers.push_back(readDouble(number));
    }
    return frames;
}

CursorKind decodeKind(const nlohmann::json& json, const CodingPath&)
{
    auto kind = enumFromRawValue<CursorKind>(readString(json));
    if (!kind)
        throw std::invalid_argument("unknown cursor kind");
    return *kind;
}

// A line of the wrong shape (not an object, no kind, a known key of the wrong type or out of range)
// is nothing; keys this reader does not know are ignored.
std::optional<Line> decodeLine(std::string_view piece)
{
    // Only an object can be a line, and JSON text is an object only when it opens with "{" after
    // its white space; anything else is known without running the parser.
    auto opening = piece.find_first_not_of(" \t\r\n");
    if (opening == std::string_view::npos || piece[opening] != '{')
        return std::nullopt;
    try {
        auto json = parseJson(piece);
        if (!json.is_object())
            return std::nullopt;
        Line line;
        line.t = readString(required(json, "t"));
        line.v = optionalValue<std::int64_t>(json, "v", readInt64);
        if (const auto* header = present(json, "header"))
            line.header = decodeHeader(*header);
        line.h = optionalNumber(json, "h");
        line.x = optionalNumber(json, "x");
        line.y = optionalNumber(json, "y");
        line.p = optionalValue<bool>(json, "p", readBool);
        line.kind = optionalValue<CursorKind>(json, "kind", decodeKind);
        line.code = optionalValue<std::uint32_t>(json, "code", readUInt32);
        line.mod = optionalValue<std::uint32_t>(json, "mod", readUInt32);
        line.label = optionalValue<std::string>(json, "label", readString);
        line.first = optionalNumber(json, "first");
        line.last = optionalNumber(json, "last");
        line.duration = optionalNumber(json, "duration");
        if (const auto* frames = present(json, "frames"))
            line.frames = decodeFrames(*frames);
        return line;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Adds the line to the contents; false when the line refuses the whole file.
bool take(const Line& line, Contents& contents)
{
    if (line.t == headerKind) {
        if (line.v && *line.v > formatVersion)
            return false;
        if (!contents.header && line.header)
            contents.header = line.header;
    } else if (line.t == cursorKind) {
        if (line.h && line.x && line.y)
            contents.cursorSamples.push_back({ *line.h, *line.x, *line.y, line.p.value_or(false), line.kind.value_or(CursorKind::pointer) });
    } else if (line.t == keystrokeKind) {
        if (line.h && line.code && line.label)
            contents.keystrokes.push_back({ *line.h, *line.code, line.mod.value_or(0), *line.label });
    } else if (line.t == segmentKind) {
        if (line.first && line.last && line.duration) {
            CursorVideoSegmentTiming segment { *line.first, *line.last, *line.duration, {} };
            for (const auto& frame : line.frames.value_or(std::vector<std::vector<double>> {})) {
                if (frame.size() == 2)
                    segment.frameTimings.push_back({ frame[0], frame[1] });
            }
            contents.segments.push_back(std::move(segment));
        }
    }
    return true;
}

// Writes a number only when JSON can hold it; the writer would turn NaN and infinity into null.
bool putNumber(nlohmann::json& object, const char* key, const std::optional<double>& value)
{
    if (!value)
        return true;
    if (!std::isfinite(*value))
        return false;
    object[key] = *value;
    return true;
}

std::optional<nlohmann::json> encodeHeader(const Header& header)
{
    nlohmann::json json { { "isWindowCapture", header.isWindowCapture }, { "preservesAlpha", header.preservesAlpha } };
    bool finite = putNumber(json, "sampleRate", header.sampleRate) && putNumber(json, "recordingWidth", header.recordingWidth)
        && putNumber(json, "recordingHeight", header.recordingHeight) && putNumber(json, "motionReferenceWidth", header.motionReferenceWidth)
        && putNumber(json, "motionReferenceHeight", header.motionReferenceHeight)
        && putNumber(json, "referenceDisplayHeight", header.referenceDisplayHeight) && putNumber(json, "pixelScale", header.pixelScale)
        && putNumber(json, "windowCornerRadius", header.windowCornerRadius);
    if (!finite)
        return std::nullopt;
    return json;
}

}

std::optional<Contents> decode(std::string_view bytes)
{
    Contents contents;
    std::size_t pieceCount = 0;
    std::size_t start = 0;
    while (start < bytes.size() && pieceCount < maximumLineCount) {
        auto end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        auto piece = bytes.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        ++pieceCount;
        auto line = decodeLine(piece);
        if (line && !take(*line, contents))
            return std::nullopt;
    }
    return contents;
}

Line line(const Record& record)
{
    Line line;
    if (const auto* sample = std::get_if<HostTimeCursorSample>(&record)) {
        line.t = cursorKind;
        line.h = sample->hostTimeSeconds;
        line.x = sample->x;
        line.y = sample->y;
        line.p = sample->isPressed;
        line.kind = sample->kind;
    } else if (const auto* keystroke = std::get_if<Keystroke>(&record)) {
        line.t = keystrokeKind;
        line.h = keystroke->hostTimeSeconds;
        line.code = keystroke->keyCode;
        line.mod = keystroke->modifiers;
        line.label = keystroke->keyLabel;
    } else {
        const auto& segment = std::get<CursorVideoSegmentTiming>(record);
        line.t = segmentKind;
        line.first = segment.firstHostTimeSeconds;
        line.last = segment.lastHostTimeSeconds;
        line.duration = segment.durationSeconds;
        line.frames.emplace();
        for (const auto& frame : segment.frameTimings)
            line.frames->push_back({ frame.displayHostTimeSeconds, frame.timelineSeconds });
    }
    return line;
}

Line headerLine(const Header& header)
{
    Line line;
    line.t = headerKind;
    line.v = formatVersion;
    line.header = header;
    return line;
}

std::optional<std::string> encode(const Line& line)
{
    nlohmann::json json { { "t", line.t } };
    if (line.v)
        json["v"] = *line.v;
    if (line.header) {
        auto header = encodeHeader(*line.header);
        if (!header)
            return std::nullopt;
        json["header"] = std::move(*header);
    }
    if (!putNumber(json, "h", line.h) || !putNumber(json, "x", line.x) || !putNumber(json, "y", line.y)
        || !putNumber(json, "first", line.first) || !putNumber(json, "last", line.last) || !putNumber(json, "duration", line.duration))
        return std::nullopt;
    if (line.p)
        json["p"] = *line.p;
    if (line.kind)
        json["kind"] = rawValue(*line.kind);
    if (line.code)
        json["code"] = *line.code;
    if (line.mod)
        json["mod"] = *line.mod;
    if (line.label)
        json["label"] = *line.label;
    if (line.frames) {
        auto frames = nlohmann::json::array();
        for (const auto& frame : *line.frames) {
            if (!std::ranges::all_of(frame, [](double number) { return std::isfinite(number); }))
                return std::nullopt;
            frames.push_back(frame);
        }
        json["frames"] = std::move(frames);
    }
    try {
        return json.dump() + '\n';
    } catch (const nlohmann::json::type_error&) {
        // Text that is not UTF-8 has no JSON form.
        return std::nullopt;
    }
}

std::string encode(const std::vector<Record>& records)
{
    std::string text;
    for (const auto& record : records) {
        if (auto encoded = encode(line(record)))
            text += *encoded;
    }
    return text;
}

}
