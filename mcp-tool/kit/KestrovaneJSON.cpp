#include "mcp-tool/kit/KestrovaneJSON.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "platform/fs/PosixError.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace kestrovane::mcp::KestrovaneJSON {

namespace {

using Code = KestrovaneBridgeError::Code;

[[noreturn]] void fail(Code code, const char* message)
{
    throw KestrovaneBridgeError(code, message);
}

}

AutomationJSONValue::Object readRequestFromStandardInput(int fd)
{
    // One byte beyond the longest line, so that a line too long is told from one that fits exactly.
    std::array<char, maximumRequestLineBytes + 1> buffer;
    std::size_t held = 0;
    while (held <= maximumRequestLineBytes) {
        const ssize_t count = ::read(fd, buffer.data() + held, buffer.size() - held);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError(errno, "read", "standard input");
        }
        held += static_cast<std::size_t>(count);
    }
    if (held > maximumRequestLineBytes || held == 0 || buffer[held - 1] != '\n' || std::memchr(buffer.data(), '\n', held - 1))
        fail(Code::invalidArguments, "The Kestrovane bridge requires exactly one bounded JSON line.");
    AutomationJSONValue value = AutomationJSONValue::parse(std::string_view(buffer.data(), held - 1));
    AutomationJSONValue::Object* object = value.object();
    if (!object)
        fail(Code::invalidArguments, "The Kestrovane request must be one JSON object.");
    return std::move(*object);
}

std::string compactData(const AutomationJSONValue& value)
{
    return value.serialized();
}

std::string compactString(const AutomationJSONValue& value)
{
    try {
        return compactData(value);
    } catch (const CodingError& error) {
        if (error.description() != AutomationJSONValue::nonUTF8String)
            throw;
        fail(Code::invalidResponse, "Kestrovane returned JSON that was not UTF-8.");
    }
}

AutomationJSONValue::Object decodeObject(std::string_view bytes)
{
    if (bytes.size() > maximumResponseBytes)
        fail(Code::responseTooLarge, "Kestrovane returned more than the bounded JSON response limit.");
    AutomationJSONValue value;
    try {
        value = AutomationJSONValue::parse(bytes);
    } catch (const CodingError&) {
        fail(Code::invalidResponse, "Kestrovane returned invalid or incomplete JSON.");
    }
    AutomationJSONValue::Object* object = value.object();
    if (!object || !value.member("ok") || !value.member("ok")->boolean())
        fail(Code::invalidResponse, "Kestrovane returned JSON without a top-level Boolean ok field.");
    return std::move(*object);
}

std::optional<std::string> string(std::string_view key, const AutomationJSONValue& value)
{
    const AutomationJSONValue* member = value.member(key);
    if (!member || !member->string())
        return std::nullopt;
    return *member->string();
}

}
