#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::mcpserver::strictjson {

struct Token {
    enum class Kind { BeginArray, EndArray, BeginObject, EndObject, String, Number, True, False, Null };
    Kind kind;
    // The token's own bytes in the text: a string with its quotes and escapes, a number as written.
    std::string_view raw;
};

// Reads JSON text one token at a time without building any value. It consumes the commas and colons
// itself and fails on every syntax error with a text that names the offending character. Which token may
// stand where inside a container (a key that is not a string, the wrong closing delimiter, a closing
// delimiter where a top-level value starts) is left to the caller, which knows what it expects and says
// so in its own words. Numbers stay text: their syntax is checked, their value never computed.
class TokenReader {
public:
    explicit TokenReader(std::string_view text);

    // The next token. At the top level, only white space left throws the end-of-stream error; an end
    // inside a value or a container throws the truncated-read error.
    Token next();
    // Whether the open container has another element or member.
    bool more();
    // Whether only white space is left after the top-level values read so far.
    bool atEnd();
    // Reads one whole value and returns its text, from its first byte to its last.
    std::string_view skipValue();

    // The decoded content of a string token's raw text: escapes resolved, a lone surrogate as U+FFFD.
    static std::string decodedString(std::string_view raw);
    static bool hasEscapes(std::string_view raw);

private:
    enum class Expect { TopValue, ArrayFirst, ArrayValue, ArrayNext, ObjectFirst, ObjectKey, ObjectColon, ObjectValue,
        ObjectNext };

    void skipWhiteSpace();
    [[noreturn]] void failAtEnd() const;
    [[noreturn]] void failOn(std::string_view context) const;
    bool consumeSeparator();
    Token closeContainer(Token::Kind kind);
    Token readValueToken(bool keyPosition);
    Token finishScalar(Token::Kind kind, std::size_t start, bool keyPosition);
    void scanString();
    void scanNumber();
    void scanLiteral(std::string_view literal);

    std::string_view m_text;
    std::size_t m_position = 0;
    Expect m_expect = Expect::TopValue;
    std::vector<bool> m_openIsObject;
};

}
