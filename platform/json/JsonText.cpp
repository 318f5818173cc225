#include "platform/json/JsonText.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace kestrovane {

namespace {

constexpr std::size_t indentStep = 2;

// Appends text written at indentation zero as it reads at `indent`. A line break inside a string is
// escaped, so every raw line break in the text is the writer's own and starts an indented line.
void appendIndented(std::string& out, std::string_view text, std::size_t indent)
{
    std::size_t start = 0;
    for (auto lineEnd = text.find('\n'); lineEnd != std::string_view::npos; lineEnd = text.find('\n', start)) {
        out.append(text.substr(start, lineEnd + 1 - start));
        out.append(indent, ' ');
        start = lineEnd + 1;
    }
    out.append(text.substr(start));
}

bool needsNoEscaping(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char character) {
        auto byte = static_cast<unsigned char>(character);
        return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
    });
}


template<typename Integer>
void appendInteger(std::string& out, Integer number)
{
    std::array<char, 24> digits;
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), end);
}

}

// Plain printable ASCII strings, integers and the literals are simple enough to write here; a float
// goes through the library's own shortest-round-trip formatting, and any other string through the
// library itself.
void appendJsonString(std::string& out, const std::string& text)
{
    if (!needsNoEscaping(text)) {
        out += nlohmann::json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void appendJsonInteger(std::string& out, std::int64_t number)
{
    appendInteger(out, number);
}

void appendJsonInteger(std::string& out, std::uint64_t number)
{
    appendInteger(out, number);
}

void appendJsonFloat(std::string& out, double number)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // The formatting the library's writer itself calls, so that the digits are its digits.
    std::array<char, 64> digits;
    auto* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
    out.append(digits.data(), end);
}

// Writes values byte for byte as the JSON library's own writer does, with an indentation of two or
// compact, but straight into one string and with the streamed arrays in their places.
class JsonTextWriter {
public:
    JsonTextWriter(const StreamedJsonArrays& streamed, bool pretty, std::string& out)
        : m_streams(streamed.streams())
        , m_pretty(pretty)
        , m_out(out)
    {
    }

    void write(const nlohmann::json& value, std::size_t indent, bool onStreamPath)
    {
        using Type = nlohmann::json::value_t;
        switch (value.type()) {
        case Type::object:
            writeObject(value.get_ref<const nlohmann::json::object_t&>(), indent, onStreamPath);
            return;
        case Type::array:
            writeArray(value.get_ref<const nlohmann::json::array_t&>(), indent);
            return;
        case Type::string:
            appendJsonString(m_out, value.get_ref<const std::string&>());
            return;
        case Type::boolean:
            m_out += value.get<bool>() ? "true" : "false";
            return;
        case Type::null:
            m_out += "null";
            return;
        case Type::number_integer:
            appendJsonInteger(m_out, value.get<std::int64_t>());
            return;
        case Type::number_unsigned:
            appendJsonInteger(m_out, value.get<std::uint64_t>());
            return;
        case Type::number_float:
            appendJsonFloat(m_out, value.get<double>());
            return;
        case Type::binary:
        case Type::discarded:
            break;
        }
        if (m_pretty)
            appendIndented(m_out, value.dump(static_cast<int>(indentStep)), indent);
        else
            m_out += value.dump();
    }

    std::size_t writtenStreamCount() const { return m_writtenStreamCount; }

private:
    // The layout: what goes around containers, members and elements, pretty or compact.
    void open(char bracket)
    {
        m_out += bracket;
        if (m_pretty)
            m_out += '\n';
    }

    void startLine(std::string& out, std::size_t indent) const
    {
        if (m_pretty)
            out.append(indent, ' ');
    }

    // The key of a member and what separates it from its value.
    void writeKey(std::string& out, const std::string& key) const
    {
        appendJsonString(out, key);
        out += m_pretty ? ": " : ":";
    }

    void endItem(bool last)
    {
        if (!last)
            m_out += ',';
        if (m_pretty)
            m_out += '\n';
    }

    void close(char bracket, std::size_t indent)
    {
        startLine(m_out, indent);
        m_out += bracket;
    }

    void writeObject(const nlohmann::json::object_t& members, std::size_t indent, bool onStreamPath)
    {
        if (members.empty()) {
            m_out += "{}";
            return;
        }
        open('{');
        std::size_t remaining = members.size();
        for (const auto& [key, member] : members) {
            startLine(m_out, indent + indentStep);
            writeKey(m_out, key);
            if (onStreamPath) {
                m_keys.push_back(key);
                if (const auto* stream = streamAt())
                    writeStream(*stream, indent + indentStep);
                else
                    write(member, indent + indentStep, beginsStreamPath());
                m_keys.pop_back();
            } else {
                write(member, indent + indentStep, false);
            }
            endItem(--remaining == 0);
        }
        close('}', indent);
    }

    void writeArray(const nlohmann::json::array_t& elements, std::size_t indent)
    {
        if (elements.empty()) {
            m_out += "[]";
            return;
        }
        open('[');
        for (std::size_t index = 0; index < elements.size(); ++index) {
            startLine(m_out, indent + indentStep);
            write(elements[index], indent + indentStep, false);
            endItem(index + 1 == elements.size());
        }
        close(']', indent);
    }

    void writeStream(const StreamedJsonArrays::Stream& stream, std::size_t indent)
    {
        ++m_writtenStreamCount;
        if (stream.text) {
            m_out += *stream.text;
            return;
        }
        if (stream.count == 0) {
            m_out += "[]";
            return;
        }
        open('[');
        const std::size_t streamStart = m_out.size();
        StreamedObjectWriter element(stream.path);
        for (std::size_t index = 0; index < stream.count; ++index) {
            element.begin(index);
            stream.writeElement(index, element);
            startLine(m_out, indent + indentStep);
            writeStreamedObject(element, indent + indentStep);
            endItem(index + 1 == stream.count);
            // Room for the rest, sized by the elements so far, spares the copies of a string that
            // doubles its way up to many megabytes. Early elements can be shorter than the rest
            // (the first times are 0), so the size is checked again after 2, 4, 8 ... elements.
            if (std::has_single_bit(index + 1))
                reserveForRest(streamStart, index + 1, stream.count);
        }
        close(']', indent);
    }

    void reserveForRest(std::size_t streamStart, std::size_t written, std::size_t count)
    {
        const std::size_t averageSize = (m_out.size() - streamStart) / written;
        const std::size_t needed = m_out.size() + averageSize * (count - written) * 9 / 8;
        if (needed > m_out.capacity())
            m_out.reserve(needed);
    }

    void writeStreamedObject(const StreamedObjectWriter& object, std::size_t indent)
    {
        if (object.m_memberCount == 0) {
            m_out += "{}";
            return;
        }
        // Elements of one array mostly have the same keys: their order and the text before each
        // value are worked out again only when the keys change.
        if (object.keysChanged() || indent != m_memberPrefixIndent)
            arrangeMembers(object, indent);
        open('{');
        for (std::size_t index = 0; index < m_order.size(); ++index) {
            const auto& member = *m_order[index];
            m_out += m_memberPrefixes[index];
            switch (member.kind) {
            case StreamedObjectWriter::Kind::string:
                appendJsonString(m_out, member.text);
                break;
            case StreamedObjectWriter::Kind::boolean:
                m_out += member.boolean ? "true" : "false";
                break;
            case StreamedObjectWriter::Kind::floating:
                appendJsonFloat(m_out, member.floating);
                break;
            case StreamedObjectWriter::Kind::integer:
                appendJsonInteger(m_out, member.integer);
                break;
            case StreamedObjectWriter::Kind::unsignedInteger:
                appendJsonInteger(m_out, member.unsignedInteger);
                break;
            }
            endItem(index + 1 == m_order.size());
        }
        close('}', indent);
    }

    // The members in key order, and for each the indentation, key and separator before its value.
    void arrangeMembers(const StreamedObjectWriter& object, std::size_t indent)
    {
        m_order.resize(object.m_memberCount);
        for (std::size_t index = 0; index < m_order.size(); ++index)
            m_order[index] = &object.m_members[index];
        std::sort(m_order.begin(), m_order.end(), [](const auto* first, const auto* second) { return first->key < second->key; });
        m_memberPrefixes.resize(m_order.size());
        for (std::size_t index = 0; index < m_order.size(); ++index) {
            auto& prefix = m_memberPrefixes[index];
            prefix.clear();
            startLine(prefix, indent + indentStep);
            writeKey(prefix, m_order[index]->key);
        }
        m_memberPrefixIndent = indent;
    }

    const StreamedJsonArrays::Stream* streamAt() const
    {
        auto found = std::find_if(m_streams.begin(), m_streams.end(), [&](const auto& stream) { return stream.path == m_keys; });
        return found == m_streams.end() ? nullptr : &*found;
    }

    bool beginsStreamPath() const
    {
        return std::any_of(m_streams.begin(), m_streams.end(), [&](const auto& stream) {
            return stream.path.size() > m_keys.size() && std::equal(m_keys.begin(), m_keys.end(), stream.path.begin());
        });
    }

    const std::vector<StreamedJsonArrays::Stream>& m_streams;
    const bool m_pretty;
    std::string& m_out;
    CodingPath m_keys;
    std::vector<const StreamedObjectWriter::Member*> m_order;
    std::vector<std::string> m_memberPrefixes;
    std::size_t m_memberPrefixIndent = 0;
    std::size_t m_writtenStreamCount = 0;
};

StreamedObjectWriter::StreamedObjectWriter(CodingPath arrayPath)
    : m_arrayPath(std::move(arrayPath))
{
}

void StreamedObjectWriter::begin(std::size_t index)
{
    m_index = index;
    m_previousMemberCount = m_memberCount;
    m_memberCount = 0;
    m_keysChanged = false;
}

CodingPath StreamedObjectWriter::codingPath() const
{
    return elementPath(m_arrayPath, m_index);
}

CodingPath StreamedObjectWriter::pathFor(std::string_view key) const
{
    CodingPath path = codingPath();
    path.emplace_back(key);
    return path;
}

StreamedObjectWriter::Member& StreamedObjectWriter::member(std::string_view key)
{
    // The keys so far are those of the element before, whose keys were all different: the next of
    // those keys is different from all so far too, so it is no second writing of one of them.
    if (!m_keysChanged && m_memberCount < m_previousMemberCount && m_members[m_memberCount].key == key)
        return m_members[m_memberCount++];
    for (std::size_t index = 0; index < m_memberCount; ++index) {
        if (m_members[index].key == key)
            return m_members[index];
    }
    if (m_memberCount == m_members.size()) {
        m_members.emplace_back();
        m_keysChanged = true;
    }
    Member& added = m_members[m_memberCount++];
    if (added.key != key) {
        added.key.assign(key);
        m_keysChanged = true;
    }
    return added;
}

void StreamedObjectWriter::writeString(std::string_view key, std::string_view value)
{
    Member& written = member(key);
    written.kind = Kind::string;
    written.text.assign(value);
}

void StreamedObjectWriter::writeBool(std::string_view key, bool value)
{
    Member& written = member(key);
    written.kind = Kind::boolean;
    written.boolean = value;
}

void StreamedObjectWriter::writeDouble(std::string_view key, double value)
{
    if (!std::isfinite(value))
        requireFinite(value, pathFor(key));
    Member& written = member(key);
    written.kind = Kind::floating;
    written.floating = value;
}

void StreamedObjectWriter::writeInt64(std::string_view key, std::int64_t value)
{
    Member& written = member(key);
    written.kind = Kind::integer;
    written.integer = value;
}

void StreamedObjectWriter::writeUInt64(std::string_view key, std::uint64_t value)
{
    Member& written = member(key);
    written.kind = Kind::unsignedInteger;
    written.unsignedInteger = value;
}

void StreamedJsonArrays::add(CodingPath path, std::size_t count, WriteElement writeElement)
{
    m_streams.push_back({ std::move(path), count, std::move(writeElement), nullptr });
}

void StreamedJsonArrays::addText(CodingPath path, std::shared_ptr<const std::string> text)
{
    m_streams.push_back({ std::move(path), 0, nullptr, std::move(text) });
}

namespace {

std::string jsonText(const nlohmann::json& value, const StreamedJsonArrays& streamed, bool pretty)
{
    std::string text;
    JsonTextWriter writer(streamed, pretty, text);
    writer.write(value, 0, !streamed.streams().empty());
    if (writer.writtenStreamCount() != streamed.streams().size())
        throw std::logic_error("A streamed JSON array has no place in the value it belongs to.");
    return text;
}

}

std::string prettyJsonText(const nlohmann::json& value, const StreamedJsonArrays& streamed)
{
    return jsonText(value, streamed, true);
}

std::string compactJsonText(const nlohmann::json& value, const StreamedJsonArrays& streamed)
{
    return jsonText(value, streamed, false);
}

}
