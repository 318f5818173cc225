#include "platform/json/ParsedJsonDocument.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string>

namespace kestrovane {

static_assert(jsonParsingPadding >= simdjson::SIMDJSON_PADDING);

namespace {

// Whether brackets outside strings open more than maximumDepth containers at once. Up to the first
// error the parser would report, this depth is exactly the parser's, so the parser never gets deeper
// than what passed here. (The parser's own callback could check this too, but with a callback it
// slows down by orders of magnitude on large documents.)
bool nestsDeeperThan(std::string_view text, std::size_t maximumDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char character : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == '"')
                inString = false;
            continue;
        }
        if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > maximumDepth)
                return true;
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Reads the text as the reference reading does without building anything, so that a text too large
// to hold as values is judged in constant memory: whether it reads, or the reading's own error.
class ValidatingReceiver {
public:
    explicit ValidatingReceiver(bool throwsTheError)
        : m_throwsTheError(throwsTheError)
    {
    }

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error)
    {
        if (m_throwsTheError)
            throw CodingError(CodingError::Kind::dataCorrupted, {}, std::string("The given data was not valid JSON: ") + error.what());
        return false;
    }

private:
    bool m_throwsTheError;
};

[[noreturn]] void failTooDeep(std::size_t maximumDepth)
{
    throw CodingError(CodingError::Kind::dataCorrupted, {}, "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels.");
}

int hexDigit(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

// The code unit of the \u escape at `at` (just past the "u"); -1 when it is none.
long escapedUnit(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size())
        return -1;
    long unit = 0;
    for (std::size_t index = at; index < at + 4; ++index) {
        const int digit = hexDigit(text[index]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// A quoted string as the reference reading accepts it: UTF-8, no control character, only its escapes,
// and every surrogate escape in a pair. Checked here without the reading's copy of the whole string,
// which for a long one would cost twice its length.
bool isJsonString(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    const std::string_view content = text.substr(1, text.size() - 2);
    for (std::size_t index = 0; index < content.size(); ++index) {
        const auto byte = static_cast<unsigned char>(content[index]);
        if (byte < 0x20 || byte == '"')
            return false;
        if (byte != '\\')
            continue;
        if (++index == content.size())
            return false;
        const char escape = content[index];
        if (escape != 'u') {
            if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos)
                return false;
            continue;
        }
        const long unit = escapedUnit(content, index + 1);
        index += 4;
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const bool pairs = index + 2 < content.size() && content[index + 1] == '\\' && content[index + 2] == 'u';
            const long low = pairs ? escapedUnit(content, index + 3) : -1;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            index += 6;
        }
    }
    return simdjson::validate_utf8(content.data(), content.size());
}

bool isJsonValue(const std::string& text)
{
    if (text.starts_with('"'))
        return isJsonString(text);
    ValidatingReceiver receiver(false);
    return nlohmann::json::sax_parse(text, &receiver);
}

// Throws the error the reference reading gives for the text, if it gives one.
void failAsTheReferenceReading(std::string_view text, std::size_t maximumDepth)
{
    if (nestsDeeperThan(text, maximumDepth))
        failTooDeep(maximumDepth);
    ValidatingReceiver receiver(true);
    nlohmann::json::sax_parse(text.begin(), text.end(), &receiver);
}

// The reference reading, whose results and errors the fast path reproduces exactly. It runs for every
// text the fast parser refuses, so each failure carries this parser's own description, and texts
// only this parser accepts (a byte order mark, integers beyond 64 bits) still read.
nlohmann::json parseCarefully(std::string_view text, std::size_t maximumDepth)
{
    if (nestsDeeperThan(text, maximumDepth))
        failTooDeep(maximumDepth);
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw CodingError(CodingError::Kind::dataCorrupted, {},
            std::string("The given data was not valid JSON: ") + error.what());
    }
}

using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

// Builds the same value the reference parser gives for the same text. Non-negative integers take the
// unsigned kind as they do there; "-0" becomes the unsigned 0 rather than the signed one, which
// compares, reads and writes alike.
nlohmann::json scalarValue(Element element)
{
    switch (element.type()) {
    case ElementType::INT64: {
        std::int64_t number = element.get_int64().value_unsafe();
        if (number < 0)
            return number;
        return static_cast<std::uint64_t>(number);
    }
    case ElementType::UINT64:
        return element.get_uint64().value_unsafe();
    case ElementType::DOUBLE:
        return element.get_double().value_unsafe();
    case ElementType::STRING:
        return std::string(element.get_string().value_unsafe());
    case ElementType::BOOL:
        return element.get_bool().value_unsafe();
    case ElementType::NULL_VALUE:
    case ElementType::ARRAY:
    case ElementType::OBJECT:
        break;
    }
    return nullptr;
}

// The whole tree of one value.
nlohmann::json plainTree(Element element)
{
    switch (element.type()) {
    case ElementType::ARRAY: {
        auto source = element.get_array().value_unsafe();
        nlohmann::json result = nlohmann::json::array();
        auto& elements = result.get_ref<nlohmann::json::array_t&>();
        elements.reserve(source.size());
        for (Element child : source)
            elements.push_back(plainTree(child));
        return result;
    }
    case ElementType::OBJECT: {
        nlohmann::json result = nlohmann::json::object();
        auto& members = result.get_ref<nlohmann::json::object_t&>();
        // A repeated key keeps its last value, as in the reference reading.
        simdjson::dom::object source = element.get_object().value_unsafe();
        for (auto field : source)
            members.insert_or_assign(std::string(field.key), plainTree(field.value));
        return result;
    }
    default:
        return scalarValue(element);
    }
}

bool hasKeysInOrder(simdjson::dom::object source, const nlohmann::json::object_t& members)
{
    auto member = members.begin();
    for (auto field : source) {
        if (field.key != (member++)->first)
            return false;
    }
    return true;
}

// Builds element into target, reusing the maps and strings target already holds when element has the
// same keys in the same order: the elements of one array usually do, and then reading another
// element allocates nothing.
void assignTree(nlohmann::json& target, Element element)
{
    if (element.type() == ElementType::OBJECT && target.is_object()) {
        auto source = element.get_object().value_unsafe();
        auto& members = target.get_ref<nlohmann::json::object_t&>();
        if (source.size() == members.size() && hasKeysInOrder(source, members)) {
            auto member = members.begin();
            for (auto field : source)
                assignTree((member++)->second, field.value);
            return;
        }
    }
    if (element.type() == ElementType::STRING && target.is_string()) {
        target.get_ref<std::string&>().assign(element.get_string().value_unsafe());
        return;
    }
    target = plainTree(element);
}

using DetachedArrays = std::vector<std::pair<CodingPath, simdjson::dom::array>>;

// A key that occurs twice in an object on the way to an array that could be kept aside: the later
// member wins, so which array is the document's is only known from the whole tree.
struct DuplicateKeyOnDetachedPath {
};

// The tree without the arrays kept aside. Only the objects on the way to those arrays are looked at
// more closely; everything else is a plain tree.
class DetachingTreeBuilder {
public:
    DetachingTreeBuilder(const std::vector<CodingPath>& detachedArrayPaths, DetachedArrays& detached)
        : m_detachedArrayPaths(detachedArrayPaths)
        , m_detached(detached)
    {
    }

    nlohmann::json build(Element root) { return value(root, !m_detachedArrayPaths.empty()); }

private:
    // onMemberPath: the keys so far begin some path whose array may be kept aside.
    nlohmann::json value(Element element, bool onMemberPath)
    {
        if (onMemberPath && element.type() == ElementType::OBJECT)
            return object(element.get_object().value_unsafe());
        return plainTree(element);
    }

    nlohmann::json object(simdjson::dom::object source)
    {
        nlohmann::json result = nlohmann::json::object();
        auto& members = result.get_ref<nlohmann::json::object_t&>();
        std::vector<std::string_view> seenKeys;
        for (auto field : source) {
            if (std::find(seenKeys.begin(), seenKeys.end(), field.key) != seenKeys.end())
                throw DuplicateKeyOnDetachedPath {};
            seenKeys.push_back(field.key);
            m_keys.push_back(field.key);
            if (field.value.type() == ElementType::ARRAY && matchesDetachedArrayPath(true))
                m_detached.emplace_back(CodingPath(m_keys.begin(), m_keys.end()), field.value.get_array().value_unsafe());
            else
                members.emplace(std::string(field.key), value(field.value, matchesDetachedArrayPath(false)));
            m_keys.pop_back();
        }
        return result;
    }

    // Whether the keys so far are a whole detached array path, or (not whole) the beginning of one.
    bool matchesDetachedArrayPath(bool whole) const
    {
        return std::any_of(m_detachedArrayPaths.begin(), m_detachedArrayPaths.end(), [&](const CodingPath& path) {
            return (whole ? path.size() == m_keys.size() : path.size() >= m_keys.size())
                && std::equal(m_keys.begin(), m_keys.end(), path.begin());
        });
    }

    const std::vector<CodingPath>& m_detachedArrayPaths;
    DetachedArrays& m_detached;
    std::vector<std::string_view> m_keys;
};

// The reading of an element was given up; it is read through the tree instead.
struct GivenUp {
};

// More members than this and an element is read through the tree: checking for repeated keys here
// takes time in the square of their number.
constexpr std::size_t directlyReadMemberLimit = 32;

}

struct DetachedObjectReader::Members {
    std::vector<std::pair<std::string_view, Element>> members;

    // Takes the members of source, or gives false for an object that is to be read through the tree.
    bool assign(simdjson::dom::object source)
    {
        members.clear();
        for (auto field : source) {
            if (members.size() == directlyReadMemberLimit)
                return false;
            for (const auto& member : members) {
                if (member.first == field.key)
                    return false;
            }
            members.emplace_back(field.key, field.value);
        }
        return true;
    }

    const Element* find(std::string_view key) const
    {
        for (const auto& member : members) {
            if (member.first == key)
                return &member.second;
        }
        return nullptr;
    }
};

namespace {

// A member that is a string, a number or a boolean; a missing member, null, an array or an object
// gives up.
nlohmann::json requiredScalar(const Element* value)
{
    if (!value || value->type() == ElementType::NULL_VALUE || value->type() == ElementType::ARRAY || value->type() == ElementType::OBJECT)
        throw GivenUp {};
    return scalarValue(*value);
}

}

template<>
nlohmann::json DetachedObjectReader::required<nlohmann::json>(std::string_view key) const
{
    return requiredScalar(m_members.find(key));
}

bool DetachedObjectReader::hasValue(std::string_view key) const
{
    const Element* value = m_members.find(key);
    return value && value->type() != ElementType::NULL_VALUE;
}

std::optional<std::string> DetachedObjectReader::readStringIfPresent(std::string_view key) const
{
    if (!hasValue(key))
        return std::nullopt;
    return readString(required<nlohmann::json>(key));
}

bool DetachedObjectReader::readBool(std::string_view key) const
{
    return kestrovane::readBool(required<nlohmann::json>(key));
}

double DetachedObjectReader::readDouble(std::string_view key) const
{
    return kestrovane::readDouble(required<nlohmann::json>(key));
}

struct ParsedJsonDocument::State {
    // The parsed values the arrays kept aside refer to; the parser's own working memory (a copy of
    // the text, the structure index) is let go as soon as the parse is done.
    simdjson::dom::document document;
    nlohmann::json value;
    DetachedArrays detached;
    std::vector<std::pair<CodingPath, std::shared_ptr<const std::string>>> sourceTexts;
};

ParsedJsonDocument::ParsedJsonDocument(std::string_view text, std::vector<CodingPath> detachedArrayPaths, std::size_t maximumDepth,
    std::size_t readableBytesAfterText, const std::vector<JsonSourceTextRule>& sourceTextRules)
    : m_state(std::make_unique<State>())
{
    if (auto carved = carveJsonSourceTextMembers(text, sourceTextRules, jsonParsingPadding)) {
        if (readCarved(text, *carved, detachedArrayPaths, maximumDepth))
            return;
    }
    parse(text, detachedArrayPaths, maximumDepth, readableBytesAfterText);
}

// The kept members are only checked, never built; the rest is read as any text is. Every error is the
// one the whole text gives, so the positions in it are the file's.
bool ParsedJsonDocument::readCarved(std::string_view text, CarvedJsonText& carved, const std::vector<CodingPath>& detachedArrayPaths,
    std::size_t maximumDepth)
{
    const bool membersRead = !nestsDeeperThan(text, maximumDepth)
        && std::all_of(carved.members.begin(), carved.members.end(), [](const auto& member) { return isJsonValue(*member.second); });
    if (!membersRead) {
        failAsTheReferenceReading(text, maximumDepth);
        return false;
    }
    try {
        parse(carved.text, detachedArrayPaths, maximumDepth, carved.text.capacity() - carved.text.size());
    } catch (const CodingError&) {
        failAsTheReferenceReading(text, maximumDepth);
        throw;
    }
    m_state->sourceTexts = std::move(carved.members);
    return true;
}

void ParsedJsonDocument::parse(std::string_view text, const std::vector<CodingPath>& detachedArrayPaths, std::size_t maximumDepth,
    std::size_t readableBytesAfterText)
{
    // The fast parser refuses nesting beyond its limit at least as strictly as the reference reading
    // counts it, so whatever it accepts is within maximumDepth.
    Element root;
    bool parsed = false;
    {
        // Empty text has no bytes to point at, which the fast parser may not be handed; the careful
        // reading refuses it with the usual error.
        simdjson::dom::parser parser;
        parsed = !text.empty() && parser.allocate(text.size(), std::min(maximumDepth, fastJsonParseDepthLimit)) == simdjson::SUCCESS
            && parser.parse_into_document(m_state->document, text.data(), text.size(), readableBytesAfterText < jsonParsingPadding).get(root) == simdjson::SUCCESS;
    }
    if (!parsed) {
        m_state->document = simdjson::dom::document(); // of no further use
        m_state->value = parseCarefully(text, maximumDepth);
        return;
    }
    try {
        m_state->value = DetachingTreeBuilder(detachedArrayPaths, m_state->detached).build(root);
    } catch (const DuplicateKeyOnDetachedPath&) {
        m_state->detached.clear();
        m_state->value = plainTree(root);
    }
    if (m_state->detached.empty())
        m_state->document = simdjson::dom::document();
}

ParsedJsonDocument::~ParsedJsonDocument() = default;
ParsedJsonDocument::ParsedJsonDocument(ParsedJsonDocument&&) noexcept = default;
ParsedJsonDocument& ParsedJsonDocument::operator=(ParsedJsonDocument&&) noexcept = default;

const nlohmann::json& ParsedJsonDocument::value() const
{
    return m_state->value;
}

nlohmann::json ParsedJsonDocument::takeValue()
{
    return std::move(m_state->value);
}

std::shared_ptr<const std::string> ParsedJsonDocument::sourceTextMember(const CodingPath& path) const
{
    auto found = std::find_if(m_state->sourceTexts.begin(), m_state->sourceTexts.end(), [&](const auto& entry) { return entry.first == path; });
    return found == m_state->sourceTexts.end() ? nullptr : found->second;
}

bool ParsedJsonDocument::hasDetachedArray(const CodingPath& path) const
{
    return std::any_of(m_state->detached.begin(), m_state->detached.end(), [&](const auto& entry) { return entry.first == path; });
}

void ParsedJsonDocument::visitDetachedArray(const CodingPath& path, const std::function<void(std::size_t)>& begin,
    const std::function<void(const DetachedObjectReader&)>& readObject,
    const std::function<void(const nlohmann::json&, const CodingPath&)>& visit) const
{
    auto found = std::find_if(m_state->detached.begin(), m_state->detached.end(), [&](const auto& entry) { return entry.first == path; });
    if (found == m_state->detached.end())
        return;
    simdjson::dom::array array = found->second;
    begin(array.size());
    CodingPath elementPath = path;
    elementPath.emplace_back();
    nlohmann::json element;
    DetachedObjectReader::Members members;
    std::size_t index = 0;
    for (Element child : array) {
        const std::size_t elementIndex = index++;
        if (readObject && child.type() == ElementType::OBJECT && members.assign(child.get_object().value_unsafe())) {
            try {
                readObject(DetachedObjectReader(members));
                continue;
            } catch (const GivenUp&) {
            } catch (const CodingError&) {
            }
        }
        elementPath.back() = elementPathComponent(elementIndex);
        assignTree(element, child);
        visit(element, elementPath);
    }
}

}
