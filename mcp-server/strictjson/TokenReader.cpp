#include "mcp-server/strictjson/TokenReader.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/common/ServerError.h"

#include <cstdint>
#include <cstring>

namespace kestrovane::mcpserver::strictjson {

using common::ServerError;

namespace {

// Whether any byte of the word is a quote, a backslash or a control character: the bytes that end a run
// of ordinary string content. It may say yes for a word without one, never no for a word with one.
bool mayEndStringRun(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto hasByteBelow = [](std::uint64_t value, std::uint64_t bound) { return (value - ones * bound) & ~value & highs; };
    const auto hasZeroByte = [&](std::uint64_t value) { return hasByteBelow(value, 1); };
    return (hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\')) | hasByteBelow(word, 0x20)) != 0;
}

bool isWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }
bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }
bool endsScalar(char byte) { return isWhiteSpace(byte) || byte == ',' || byte == ':' || byte == ']' || byte == '}'; }

std::string describe(char byte)
{
    if (byte >= 0x20 && byte < 0x7F && byte != '\'')
        return std::string("'") + byte + "'";
    return common::quoted(std::string_view(&byte, 1));
}

int hexValue(char byte)
{
    if (isDigit(byte))
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

unsigned hexQuad(std::string_view digits)
{
    unsigned value = 0;
    for (char digit : digits)
        value = value * 16 + static_cast<unsigned>(hexValue(digit));
    return value;
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}

TokenReader::TokenReader(std::string_view text)
    : m_text(text)
{
}

void TokenReader::skipWhiteSpace()
{
    while (m_position < m_text.size() && isWhiteSpace(m_text[m_position]))
        ++m_position;
}

void TokenReader::failAtEnd() const
{
    throw ServerError(m_openIsObject.empty() && m_expect == Expect::TopValue ? common::endOfStream
                                                                              : common::unexpectedEndOfStream);
}

void TokenReader::failOn(std::string_view context) const
{
    throw ServerError("invalid character " + describe(m_text[m_position]) + " " + std::string(context));
}

bool TokenReader::more()
{
    skipWhiteSpace();
    if (m_position == m_text.size())
        return false;
    char byte = m_text[m_position];
    return byte != ']' && byte != '}';
}

bool TokenReader::atEnd()
{
    skipWhiteSpace();
    return m_position == m_text.size() && m_openIsObject.empty();
}

// Consumes the comma or colon the current state requires. Returns true when a closing delimiter stands
// where the container may end.
bool TokenReader::consumeSeparator()
{
    char byte = m_text[m_position];
    bool closing = byte == ']' || byte == '}';
    switch (m_expect) {
    case Expect::ArrayNext:
    case Expect::ObjectNext:
        if (closing)
            return true;
        if (byte != ',')
            failOn(m_expect == Expect::ArrayNext ? "after array element" : "after object key:value pair");
        m_expect = m_expect == Expect::ArrayNext ? Expect::ArrayValue : Expect::ObjectKey;
        break;
    case Expect::ObjectColon:
        if (byte != ':')
            failOn("after object key");
        m_expect = Expect::ObjectValue;
        break;
    case Expect::ArrayFirst:
    case Expect::ObjectFirst:
        return closing;
    default:
        return false;
    }
    ++m_position;
    skipWhiteSpace();
    if (m_position == m_text.size())
        failAtEnd();
    return false;
}

Token TokenReader::next()
{
    skipWhiteSpace();
    if (m_position == m_text.size())
        failAtEnd();
    if (consumeSeparator()) {
        char byte = m_text[m_position];
        return closeContainer(byte == ']' ? Token::Kind::EndArray : Token::Kind::EndObject);
    }
    bool keyPosition = m_expect == Expect::ObjectFirst || m_expect == Expect::ObjectKey;
    return readValueToken(keyPosition);
}

Token TokenReader::closeContainer(Token::Kind kind)
{
    // Which delimiter closed the container is the caller's to judge; the container ends either way.
    std::size_t start = m_position++;
    m_openIsObject.pop_back();
    m_expect = m_openIsObject.empty() ? Expect::TopValue : m_openIsObject.back() ? Expect::ObjectNext : Expect::ArrayNext;
    return { kind, m_text.substr(start, 1) };
}

Token TokenReader::readValueToken(bool keyPosition)
{
    std::size_t start = m_position;
    char byte = m_text[m_position];
    switch (byte) {
    case '[':
    case '{':
        if (keyPosition)
            failOn("looking for beginning of object key string");
        ++m_position;
        m_openIsObject.push_back(byte == '{');
        m_expect = byte == '{' ? Expect::ObjectFirst : Expect::ArrayFirst;
        return { byte == '{' ? Token::Kind::BeginObject : Token::Kind::BeginArray, m_text.substr(start, 1) };
    case ']':
    case '}':
        // A closing delimiter where a value starts: only the top level gets here, and the caller names it.
        if (m_expect != Expect::TopValue)
            failOn(keyPosition ? "looking for beginning of object key string" : "looking for beginning of value");
        return { byte == ']' ? Token::Kind::EndArray : Token::Kind::EndObject, m_text.substr(start, 1) };
    case '"':
        scanString();
        return finishScalar(Token::Kind::String, start, keyPosition);
    case 't':
        scanLiteral("true");
        return finishScalar(Token::Kind::True, start, keyPosition);
    case 'f':
        scanLiteral("false");
        return finishScalar(Token::Kind::False, start, keyPosition);
    case 'n':
        scanLiteral("null");
        return finishScalar(Token::Kind::Null, start, keyPosition);
    default:
        if (byte != '-' && !isDigit(byte))
            failOn("looking for beginning of value");
        scanNumber();
        return finishScalar(Token::Kind::Number, start, keyPosition);
    }
}

Token TokenReader::finishScalar(Token::Kind kind, std::size_t start, bool keyPosition)
{
    if (keyPosition)
        m_expect = Expect::ObjectColon;
    else
        m_expect = m_openIsObject.empty() ? Expect::TopValue : m_openIsObject.back() ? Expect::ObjectNext : Expect::ArrayNext;
    return { kind, m_text.substr(start, m_position - start) };
}

void TokenReader::scanString()
{
    ++m_position;
    for (;;) {
        // Long strings are the bulk of large responses: skip ordinary bytes eight at a time, then one by one.
        while (m_position + sizeof(std::uint64_t) <= m_text.size()) {
            std::uint64_t word;
            std::memcpy(&word, m_text.data() + m_position, sizeof word);
            if (mayEndStringRun(word))
                break;
            m_position += sizeof word;
        }
        while (m_position < m_text.size()) {
            auto byte = static_cast<unsigned char>(m_text[m_position]);
            if (byte == '"' || byte == '\\' || byte < 0x20)
                break;
            ++m_position;
        }
        if (m_position == m_text.size())
            throw ServerError(common::unexpectedEndOfStream);
        char byte = m_text[m_position];
        if (byte == '"') {
            ++m_position;
            return;
        }
        if (byte != '\\')
            failOn("in string literal");
        if (++m_position == m_text.size())
            throw ServerError(common::unexpectedEndOfStream);
        char escape = m_text[m_position];
        if (escape == 'u') {
            for (int digit = 0; digit < 4; ++digit) {
                if (++m_position == m_text.size())
                    throw ServerError(common::unexpectedEndOfStream);
                if (hexValue(m_text[m_position]) < 0)
                    failOn("in \\u hexadecimal character escape");
            }
        } else if (!std::strchr("\"\\/bfnrt", escape) || escape == '\0') {
            failOn("in string escape code");
        }
        ++m_position;
    }
}

void TokenReader::scanNumber()
{
    auto digits = [&] {
        std::size_t first = m_position;
        while (m_position < m_text.size() && isDigit(m_text[m_position]))
            ++m_position;
        return m_position - first;
    };
    auto requireDigits = [&](std::string_view context) {
        if (m_position == m_text.size())
            throw ServerError(common::unexpectedEndOfStream);
        if (digits() == 0)
            failOn(context);
    };
    if (m_text[m_position] == '-')
        ++m_position;
    if (m_position < m_text.size() && m_text[m_position] == '0')
        ++m_position;
    else
        requireDigits("in numeric literal");
    if (m_position < m_text.size() && m_text[m_position] == '.') {
        ++m_position;
        requireDigits("after decimal point in numeric literal");
    }
    if (m_position < m_text.size() && (m_text[m_position] == 'e' || m_text[m_position] == 'E')) {
        ++m_position;
        if (m_position < m_text.size() && (m_text[m_position] == '+' || m_text[m_position] == '-'))
            ++m_position;
        requireDigits("in exponent of numeric literal");
    }
    if (m_position < m_text.size() && !endsScalar(m_text[m_position]))
        failOn("after numeric literal");
}

void TokenReader::scanLiteral(std::string_view literal)
{
    for (char expected : literal) {
        if (m_position == m_text.size())
            throw ServerError(common::unexpectedEndOfStream);
        if (m_text[m_position] != expected)
            failOn("in literal " + std::string(literal));
        ++m_position;
    }
    if (m_position < m_text.size() && !endsScalar(m_text[m_position]))
        failOn("after literal " + std::string(literal));
}

std::string_view TokenReader::skipValue()
{
    Token first = next();
    if (first.kind == Token::Kind::EndArray || first.kind == Token::Kind::EndObject)
        failOn("looking for beginning of value");
    std::size_t start = static_cast<std::size_t>(first.raw.data() - m_text.data());
    std::size_t depth = first.kind == Token::Kind::BeginArray || first.kind == Token::Kind::BeginObject ? 1 : 0;
    while (depth > 0) {
        Token token = next();
        if (token.kind == Token::Kind::BeginArray || token.kind == Token::Kind::BeginObject)
            ++depth;
        else if (token.kind == Token::Kind::EndArray || token.kind == Token::Kind::EndObject)
            --depth;
    }
    return m_text.substr(start, m_position - start);
}

bool TokenReader::hasEscapes(std::string_view raw)
{
    return raw.find('\\') != std::string_view::npos;
}

std::string TokenReader::decodedString(std::string_view raw)
{
    std::string_view body = raw.substr(1, raw.size() - 2);
    std::string out;
    out.reserve(body.size());
    std::size_t index = 0;
    while (index < body.size()) {
        char byte = body[index];
        if (byte != '\\') {
            out += byte;
            ++index;
            continue;
        }
        char escape = body[index + 1];
        index += 2;
        switch (escape) {
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'u': break;
        default: out += escape; continue;
        }
        char32_t unit = hexQuad(body.substr(index, 4));
        index += 4;
        if (unit >= 0xD800 && unit < 0xDC00 && body.substr(index, 2) == "\\u") {
            char32_t low = hexQuad(body.substr(index + 2, 4));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                index += 6;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

}
