#include "platform/json/JsonTreeReceiver.h"

#include "platform/json/ParsedJsonDocument.h"

#include <algorithm>
#include <optional>
#include <simdjson.h>
#include <vector>

namespace kestrovane {

namespace {

using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

void walk(Element element, JsonTreeReceiver& receiver);

// Writers (ours among them) mostly put keys in order already; such an object needs no sorting.
bool hasKeysInStrictOrder(simdjson::dom::object source)
{
    std::optional<std::string_view> previous;
    for (auto field : source) {
        if (previous && !(*previous < field.key))
            return false;
        previous = field.key;
    }
    return true;
}

struct Member {
    std::string_view key;
    std::size_t position;
    Element value;
};

// The members as the tree holds them: sorted by key, and of a repeated key only the last written.
std::vector<Member> membersInKeyOrder(simdjson::dom::object source)
{
    std::vector<Member> members;
    members.reserve(source.size());
    for (auto field : source)
        members.push_back({ field.key, members.size(), field.value });
    std::ranges::sort(members, [](const Member& first, const Member& second) {
        return first.key != second.key ? first.key < second.key : first.position < second.position;
    });
    std::size_t kept = 0;
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (index + 1 == members.size() || members[index + 1].key != members[index].key)
            members[kept++] = members[index];
    }
    members.resize(kept);
    return members;
}

// Members are anything with a key and a value: the parser's own, or those sorted here.
template<typename Members>
void walkMembers(const Members& members, std::size_t count, JsonTreeReceiver& receiver)
{
    receiver.beginObject(count);
    for (const auto& member : members) {
        receiver.key(member.key);
        walk(member.value, receiver);
    }
    receiver.endObject();
}

void walkObject(simdjson::dom::object source, JsonTreeReceiver& receiver)
{
    if (hasKeysInStrictOrder(source)) {
        walkMembers(source, source.size(), receiver);
        return;
    }
    const auto members = membersInKeyOrder(source);
    walkMembers(members, members.size(), receiver);
}

void walk(Element element, JsonTreeReceiver& receiver)
{
    switch (element.type()) {
    case ElementType::ARRAY: {
        auto source = element.get_array().value_unsafe();
        receiver.beginArray(source.size());
        for (Element child : source)
            walk(child, receiver);
        receiver.endArray();
        return;
    }
    case ElementType::OBJECT:
        walkObject(element.get_object().value_unsafe(), receiver);
        return;
    // The tree holds a non-negative integer as an unsigned one; either converts to the same double.
    case ElementType::INT64:
        receiver.number(static_cast<double>(element.get_int64().value_unsafe()));
        return;
    case ElementType::UINT64:
        receiver.number(static_cast<double>(element.get_uint64().value_unsafe()));
        return;
    case ElementType::DOUBLE:
        receiver.number(element.get_double().value_unsafe());
        return;
    case ElementType::STRING:
        receiver.string(element.get_string().value_unsafe());
        return;
    case ElementType::BOOL:
        receiver.boolean(element.get_bool().value_unsafe());
        return;
    case ElementType::NULL_VALUE:
        receiver.null();
        return;
    }
}

}

bool receiveParsedJson(std::string_view text, JsonTreeReceiver& receiver, std::size_t maximumDepth)
{
    simdjson::dom::parser parser;
    Element root;
    if (parser.allocate(text.size(), std::min(maximumDepth, fastJsonParseDepthLimit)) != simdjson::SUCCESS
        || parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return false;
    walk(root, receiver);
    return true;
}

}
