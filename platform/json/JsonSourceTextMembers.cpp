#include "platform/json/JsonSourceTextMembers.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

// The text is not one the walk understands.
struct NotUnderstood {
};

bool isWhitespace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

class SourceTextCarver {
public:
    SourceTextCarver(std::string_view text, const std::vector<JsonSourceTextRule>& rules)
        : m_text(text)
        , m_rules(rules)
    {
    }

    std::optional<CarvedJsonText> carve(std::size_t spareCapacity)
    {
        static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (m_text.starts_with(byteOrderMark))
            m_position = byteOrderMark.size();
        try {
            skipWhitespace();
            object();
        } catch (const NotUnderstood&) {
            return std::nullopt;
        }
        if (m_cuts.empty())
            return std::nullopt;
        return assemble(spareCapacity);
    }

private:
    struct Cut {
        std::size_t begin;
        std::size_t end;
    };

    void object()
    {
        expect('{');
        skipWhitespace();
        if (peek() == '}') {
            ++m_position;
            return;
        }
        const JsonSourceTextRule* rule = ruleAt();
        for (;;) {
            std::string key = memberKey();
            skipWhitespace();
            expect(':');
            skipWhitespace();
            const std::size_t valueBegin = m_position;
            m_keys.push_back(std::move(key));
            if (rule && rule->keeps(m_keys.back())) {
                skipValue();
                keep(valueBegin);
            } else if (peek() == '{' && leadsToRule()) {
                object();
            } else {
                skipValue();
            }
            m_keys.pop_back();
            skipWhitespace();
            const char separator = next();
            if (separator == '}')
                return;
            if (separator != ',')
                throw NotUnderstood {};
            skipWhitespace();
        }
    }

    void keep(std::size_t valueBegin)
    {
        auto text = std::make_shared<const std::string>(m_text.substr(valueBegin, m_position - valueBegin));
        CodingPath path(m_keys.begin(), m_keys.end());
        auto found = std::find_if(m_members.begin(), m_members.end(), [&](const auto& member) { return member.first == path; });
        if (found != m_members.end())
            found->second = std::move(text);
        else
            m_members.emplace_back(std::move(path), std::move(text));
        m_cuts.push_back({ valueBegin, m_position });
    }

    // A key with escapes is read by the library, which also refuses a malformed one.
    std::string memberKey()
    {
        if (peek() != '"')
            throw NotUnderstood {};
        const std::size_t begin = m_position;
        const bool escaped = skipString();
        const std::string_view quoted = m_text.substr(begin, m_position - begin);
        if (!escaped)
            return std::string(quoted.substr(1, quoted.size() - 2));
        try {
            return nlohmann::json::parse(quoted).get<std::string>();
        } catch (const nlohmann::json::exception&) {
            throw NotUnderstood {};
        }
    }

    // Past the closing quote; whether the string holds an escape.
    bool skipString()
    {
        bool escaped = false;
        ++m_position;
        for (;;) {
            const auto end = m_text.find_first_of("\"\\", m_position);
            if (end == std::string_view::npos)
                throw NotUnderstood {};
            if (m_text[end] == '"') {
                m_position = end + 1;
                return escaped;
            }
            escaped = true;
            m_position = end + 2;
        }
    }

    // The extent of one value: a string, brackets matched outside strings, or a run up to the next
    // separator. Whether it is valid JSON is for its reader to say.
    void skipValue()
    {
        const char first = peek();
        if (first == '"') {
            skipString();
            return;
        }
        if (first != '{' && first != '[') {
            const auto end = m_text.find_first_of(",}] \t\n\r", m_position);
            if (end == m_position || end == std::string_view::npos)
                throw NotUnderstood {};
            m_position = end;
            return;
        }
        std::size_t depth = 0;
        for (;;) {
            const auto found = m_text.find_first_of("\"[]{}", m_position);
            if (found == std::string_view::npos)
                throw NotUnderstood {};
            m_position = found;
            const char character = m_text[found];
            if (character == '"') {
                skipString();
                continue;
            }
            ++m_position;
            if (character == '[' || character == '{') {
                ++depth;
            } else if (--depth == 0) {
                return;
            }
        }
    }

    const JsonSourceTextRule* ruleAt() const
    {
        auto found = std::find_if(m_rules.begin(), m_rules.end(), [&](const JsonSourceTextRule& rule) {
            return rule.objectPath.size() == m_keys.size() && std::equal(m_keys.begin(), m_keys.end(), rule.objectPath.begin());
        });
        return found == m_rules.end() ? nullptr : &*found;
    }

    // Whether the keys so far begin (or are) the path of a rule's object.
    bool leadsToRule() const
    {
        return std::any_of(m_rules.begin(), m_rules.end(), [&](const JsonSourceTextRule& rule) {
            return rule.objectPath.size() >= m_keys.size() && std::equal(m_keys.begin(), m_keys.end(), rule.objectPath.begin());
        });
    }

    CarvedJsonText assemble(std::size_t spareCapacity)
    {
        static constexpr std::string_view placeholder = "null";
        std::size_t cutBytes = 0;
        for (const auto& cut : m_cuts)
            cutBytes += cut.end - cut.begin;
        CarvedJsonText carved;
        carved.text.reserve(m_text.size() - cutBytes + m_cuts.size() * placeholder.size() + spareCapacity);
        std::size_t copied = 0;
        for (const auto& cut : m_cuts) {
            carved.text.append(m_text.substr(copied, cut.begin - copied));
            carved.text.append(placeholder);
            copied = cut.end;
        }
        carved.text.append(m_text.substr(copied));
        carved.members = std::move(m_members);
        return carved;
    }

    char peek() const
    {
        if (m_position >= m_text.size())
            throw NotUnderstood {};
        return m_text[m_position];
    }

    char next()
    {
        const char character = peek();
        ++m_position;
        return character;
    }

    void expect(char wanted)
    {
        if (next() != wanted)
            throw NotUnderstood {};
    }

    void skipWhitespace()
    {
        while (m_position < m_text.size() && isWhitespace(m_text[m_position]))
            ++m_position;
    }

    std::string_view m_text;
    const std::vector<JsonSourceTextRule>& m_rules;
    std::size_t m_position = 0;
    std::vector<std::string> m_keys;
    std::vector<Cut> m_cuts;
    std::vector<std::pair<CodingPath, std::shared_ptr<const std::string>>> m_members;
};

}

std::optional<CarvedJsonText> carveJsonSourceTextMembers(std::string_view text, const std::vector<JsonSourceTextRule>& rules,
    std::size_t spareCapacity)
{
    if (rules.empty())
        return std::nullopt;
    return SourceTextCarver(text, rules).carve(spareCapacity);
}

}
