#include "mcp-server/server/SchemaValidator.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/server/SchemaKeywords.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

// The library follows "$ref" while it resolves a schema and again for every value it checks, with no
// guard of its own: a reference it cannot load, or a loop of references and in-place keywords that
// never moves into the value, recurses until the stack is gone. Both are refused here first.
namespace kestrovane::mcpserver::server {

using common::ServerError;
using nlohmann::json;

namespace {

struct SchemaNode {
    const json* schema;
    std::string path;
    // What applies to the same value as this schema: its reference's target and its in-place subschemas.
    std::vector<const json*> inPlace;
};

const json& referenced(const json& root, const std::string& reference, const std::string& path)
{
    if (!reference.starts_with('#'))
        throw ServerError(path + "/$ref " + common::quoted(reference) + " refers outside the schema");
    std::string pointer = reference.substr(1);
    try {
        json::json_pointer location(pointer);
        if (root.contains(location))
            return root.at(location);
    } catch (const json::exception&) {
    }
    throw ServerError(path + "/$ref " + common::quoted(reference) + " refers to nothing in the schema");
}

class ReferenceCheck {
public:
    explicit ReferenceCheck(const json& root)
        : m_root(root)
    {
    }

    // Every schema the library would build, reference targets included (a target may sit where no
    // keyword puts a schema). Targets are taken after the walk, so the depth stays that of the text.
    void collectAll()
    {
        collect(m_root, "$");
        while (!m_targets.empty()) {
            auto [schema, path] = m_targets.back();
            m_targets.pop_back();
            collect(*schema, path);
        }
    }

    void collect(const json& schema, const std::string& path)
    {
        if (!schema.is_object() || m_index.contains(&schema))
            return;
        std::size_t index = m_nodes.size();
        m_index.emplace(&schema, index);
        m_nodes.push_back({ &schema, path, {} });
        auto inPlace = [&](const json& subschema) { m_nodes[index].inPlace.push_back(&subschema); };
        if (auto reference = schema.find("$ref"); reference != schema.end() && reference->is_string()) {
            const std::string& text = reference->get_ref<const std::string&>();
            const json& target = referenced(m_root, text, path);
            inPlace(target);
            m_targets.emplace_back(&target, "$" + text.substr(1));
        }
        for (std::string_view keyword : oneSchemaKeywords) {
            if (auto member = schema.find(keyword); member != schema.end()) {
                if (keyword == "not" || keyword == "if" || keyword == "then" || keyword == "else")
                    inPlace(*member);
                collect(*member, path + "/" + std::string(keyword));
            }
        }
        for (std::string_view keyword : schemaArrayKeywords) {
            auto member = schema.find(keyword);
            if (member == schema.end())
                continue;
            for (std::size_t element = 0; element < member->size(); ++element) {
                if (keyword != "prefixItems")
                    inPlace((*member)[element]);
                collect((*member)[element], path + "/" + std::string(keyword) + "/" + std::to_string(element));
            }
        }
        for (std::string_view keyword : schemaMapKeywords) {
            if (auto member = schema.find(keyword); member != schema.end()) {
                for (const auto& [name, subschema] : member->items())
                    collect(subschema, path + "/" + std::string(keyword) + "/" + name);
            }
        }
        // Draft 7's schema dependencies apply to the object itself.
        if (auto member = schema.find("dependencies"); member != schema.end() && member->is_object()) {
            for (const auto& [name, subschema] : member->items()) {
                if (subschema.is_object()) {
                    inPlace(subschema);
                    collect(subschema, path + "/dependencies/" + name);
                }
            }
        }
    }

    // Depth first along the in-place edges, with an explicit stack: a schema that is met again while it
    // is still open closes a loop.
    void requireNoLoop() const
    {
        enum class Mark { unseen, open, done };
        std::vector<Mark> marks(m_nodes.size(), Mark::unseen);
        for (std::size_t start = 0; start < m_nodes.size(); ++start) {
            if (marks[start] != Mark::unseen)
                continue;
            std::vector<std::pair<std::size_t, std::size_t>> stack { { start, 0 } };
            marks[start] = Mark::open;
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                if (next == m_nodes[node].inPlace.size()) {
                    marks[node] = Mark::done;
                    stack.pop_back();
                    continue;
                }
                auto target = m_index.find(m_nodes[node].inPlace[next++]);
                if (target == m_index.end() || marks[target->second] == Mark::done)
                    continue;
                if (marks[target->second] == Mark::open)
                    throw ServerError(m_nodes[target->second].path + " refers back to itself through \"$ref\" without reaching into the value");
                marks[target->second] = Mark::open;
                stack.emplace_back(target->second, 0);
            }
        }
    }

private:
    const json& m_root;
    std::vector<SchemaNode> m_nodes;
    std::unordered_map<const json*, std::size_t> m_index;
    std::vector<std::pair<const json*, std::string>> m_targets;
};

}

void requireResolvableReferences(const json& root)
{
    ReferenceCheck check(root);
    check.collectAll();
    check.requireNoLoop();
}

}
