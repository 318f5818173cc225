#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/KeyedWriter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrovane {

class JsonTextWriter;

// Writes one object element of a streamed array straight into the text. It takes its members as a
// KeyedWriter does (a key written twice keeps the later value, every double must be finite) and puts
// them in key order, as the writer of a tree would; nothing is built per element.
class StreamedObjectWriter {
public:
    // The element's path; it is built only when asked for, which writers do only on failure.
    CodingPath codingPath() const;
    CodingPath pathFor(std::string_view key) const;

    void writeString(std::string_view key, std::string_view value);
    void writeBool(std::string_view key, bool value);
    void writeDouble(std::string_view key, double value);
    void writeInt64(std::string_view key, std::int64_t value);
    void writeUInt64(std::string_view key, std::uint64_t value);

private:
    friend class JsonTextWriter;

    enum class Kind { string, boolean, floating, integer, unsignedInteger };
    struct Member {
        std::string key;
        Kind kind = Kind::boolean;
        std::string text;
        double floating = 0;
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger = 0;
        bool boolean = false;
    };

    explicit StreamedObjectWriter(CodingPath arrayPath);
    void begin(std::size_t index);
    Member& member(std::string_view key);
    // Whether the element just written has other keys, or keys in another order, than the one before.
    bool keysChanged() const { return m_keysChanged || m_memberCount != m_previousMemberCount; }

    CodingPath m_arrayPath;
    std::size_t m_index = 0;
    // Kept from element to element with their strings, so that writing the next one allocates nothing.
    std::vector<Member> m_members;
    std::size_t m_memberCount = 0;
    std::size_t m_previousMemberCount = 0;
    bool m_keysChanged = true;
};

// Arrays of objects a writer produces one element at a time instead of as part of a tree of values:
// an hour of pointer samples as a tree would cost several hundred thousand maps that live only to be
// written. Each is registered at a path of member keys from the top, where the tree holds a placeholder.
// Values kept as their text are written the same way.
class StreamedJsonArrays {
public:
    // Writes the members of the element at index; it may fail as any encoder does.
    using WriteElement = std::function<void(std::size_t index, StreamedObjectWriter&)>;

    struct Stream {
        CodingPath path;
        std::size_t count = 0;
        WriteElement writeElement;
        // When present, the value's JSON text, written as it is in place of any elements.
        std::shared_ptr<const std::string> text;
    };

    void add(CodingPath path, std::size_t count, WriteElement);
    // A value kept as its JSON text (checked when it was read), written unchanged at path.
    void addText(CodingPath path, std::shared_ptr<const std::string> text);

    const std::vector<Stream>& streams() const { return m_streams; }

private:
    std::vector<Stream> m_streams;
};

// Writes the array member `key` of elements whose type codes itself with `T::encode(const T&, const
// CodingPath&)` into a tree and with `T::writeMembers(Writer&, const T&)` into any keyed writer:
// streamed when `streamed` is given (the elements must then outlive the writing of the text),
// otherwise into the tree.
template<typename T>
void writeArrayMember(KeyedWriter& writer, std::string_view key, const std::vector<T>& elements, StreamedJsonArrays* streamed)
{
    using Json = std::decay_t<decltype(T::encode(std::declval<const T&>(), writer.codingPath()))>;
    if (!streamed) {
        writer.writeJson(key, encodeArray(elements, writer.pathFor(key), [](const T& element, const CodingPath& path) { return T::encode(element, path); }));
        return;
    }
    writer.writeJson(key, Json::array());
    streamed->add(writer.pathFor(key), elements.size(),
        [&elements](std::size_t index, StreamedObjectWriter& element) { T::writeMembers(element, elements[index]); });
}

// Pieces of the text the JSON library's writer gives, byte for byte, for writers of trees of other
// values. A string must be UTF-8 (the library fails on anything else); a double that is not finite is
// written as null, as the library writes it.
void appendJsonString(std::string& out, const std::string& text);
void appendJsonInteger(std::string& out, std::int64_t);
void appendJsonInteger(std::string& out, std::uint64_t);
void appendJsonFloat(std::string& out, double);

// The text value.dump(2) gives (members in key order, two spaces per level, ": " after each key),
// with each streamed array written in place of the value at its path. Fails as dump(2) does and as
// the element writers do, and then returns no text; a stream whose path the tree does not hold is a
// programming error (std::logic_error), never a document quietly written without it.
std::string prettyJsonText(const nlohmann::json& value, const StreamedJsonArrays& streamed = {});
// The same for the text value.dump() gives, without any whitespace.
std::string compactJsonText(const nlohmann::json& value, const StreamedJsonArrays& streamed = {});

}
