#include "fuzz/FuzzCheck.h"
#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/DesktopPortalBus.h"

#include <systemd/sd-bus.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace kestrovane;

namespace {

// A bus of our own that is never connected to anything, only so that messages can be made: the fuzzer
// builds each Response the way a portal's would arrive, sealed and read from its start.
sd_bus* messageBus()
{
    static sd_bus* bus = [] {
        int ends[2] = { -1, -1 };
        sd_bus* made = nullptr;
        fuzz::require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0 && sd_bus_new(&made) >= 0
                && sd_bus_set_fd(made, ends[0], ends[0]) >= 0 && sd_bus_start(made) >= 0,
            "a bus for making messages can be set up");
        return made;
    }();
    return bus;
}

struct Cursor {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index)
            value = value << 8 | byte();
        return value;
    }
    // A short text of letters, which every D-Bus string and key may hold.
    std::string text()
    {
        std::string value;
        for (std::uint8_t length = byte() % 12; length > 0; --length)
            value.push_back(static_cast<char>('a' + byte() % 26));
        return value;
    }
};

constexpr const char* knownKeys[] = { "size", "position", "source_type", "streams", "restore_token", "session_handle", "uri", "color" };

// Appends with a check: a message the library refuses to build is no input a portal could send.
struct Writer {
    sd_bus_message* message;
    bool failed = false;

    void check(int result) { failed = failed || result < 0; }
};

PortalResults appendDictionary(Writer&, Cursor&, int depth);

std::vector<PortalStreamDescription> appendStreams(Writer& writer, Cursor& cursor, int depth)
{
    std::vector<PortalStreamDescription> streams;
    writer.check(sd_bus_message_open_container(writer.message, 'a', "(ua{sv})"));
    for (std::uint8_t count = cursor.byte() % 4; count > 0 && !writer.failed; --count) {
        PortalStreamDescription stream;
        stream.nodeID = cursor.word();
        writer.check(sd_bus_message_open_container(writer.message, 'r', "ua{sv}"));
        writer.check(sd_bus_message_append(writer.message, "u", stream.nodeID));
        const auto properties = appendDictionary(writer, cursor, depth + 1);
        writer.check(sd_bus_message_close_container(writer.message));
        const auto lookUp = [&](const char* key) { return properties.find(key); };
        if (auto found = lookUp("size"); found != properties.end() && std::holds_alternative<std::pair<int, int>>(found->second))
            stream.size = std::get<std::pair<int, int>>(found->second);
        if (auto found = lookUp("position"); found != properties.end() && std::holds_alternative<std::pair<int, int>>(found->second))
            stream.position = std::get<std::pair<int, int>>(found->second);
        if (auto found = lookUp("source_type"); found != properties.end() && std::holds_alternative<std::uint32_t>(found->second))
            stream.sourceType = std::get<std::uint32_t>(found->second);
        streams.push_back(stream);
    }
    writer.check(sd_bus_message_close_container(writer.message));
    return streams;
}

// Appends one variant of a type the input chooses, the portal's own types among many others, and
// answers what the reader is to make of it: none for a type it skips.
std::optional<PortalValue> appendVariant(Writer& writer, Cursor& cursor, int depth)
{
    auto* message = writer.message;
    const std::uint8_t choice = cursor.byte() % (depth < 3 ? 16 : 13);
    switch (choice) {
    case 0: {
        const std::uint32_t number = cursor.word();
        writer.check(sd_bus_message_append(message, "v", "u", number));
        return number;
    }
    case 1: {
        const bool flag = cursor.byte() & 1;
        writer.check(sd_bus_message_append(message, "v", "b", static_cast<int>(flag)));
        return flag;
    }
    case 2: {
        const std::string text = cursor.text();
        writer.check(sd_bus_message_append(message, "v", "s", text.c_str()));
        return text;
    }
    case 3: {
        const std::string path = "/org/freedesktop/portal/desktop/request/" + (cursor.text() + "x");
        writer.check(sd_bus_message_append(message, "v", "o", path.c_str()));
        return path;
    }
    case 4: {
        const auto first = static_cast<int>(cursor.word());
        const auto second = static_cast<int>(cursor.word());
        writer.check(sd_bus_message_append(message, "v", "(ii)", first, second));
        return std::pair { first, second };
    }
    case 5:
        writer.check(sd_bus_message_append(message, "v", "i", static_cast<int>(cursor.word())));
        return std::nullopt;
    case 6:
        writer.check(sd_bus_message_append(message, "v", "x", static_cast<std::int64_t>(cursor.word())));
        return std::nullopt;
    case 7:
        writer.check(sd_bus_message_append(message, "v", "d", static_cast<double>(cursor.word()) / 7));
        return std::nullopt;
    case 8: {
        const std::string first = cursor.text();
        const std::string second = cursor.text();
        writer.check(sd_bus_message_append(message, "v", "as", 2, first.c_str(), second.c_str()));
        return std::nullopt;
    }
    case 9:
        writer.check(sd_bus_message_append(message, "v", "(iii)", 1, 2, static_cast<int>(cursor.word())));
        return std::nullopt;
    case 10:
        writer.check(sd_bus_message_append(message, "v", "y", cursor.byte()));
        return std::nullopt;
    case 11:
        writer.check(sd_bus_message_append(message, "v", "g", "a{sv}"));
        return std::nullopt;
    case 12:
        writer.check(sd_bus_message_append(message, "v", "(ui)", cursor.word(), 3));
        return std::nullopt;
    case 13: {
        writer.check(sd_bus_message_open_container(message, 'v', "a(ua{sv})"));
        auto streams = appendStreams(writer, cursor, depth);
        writer.check(sd_bus_message_close_container(message));
        return streams;
    }
    case 14:
        writer.check(sd_bus_message_open_container(message, 'v', "a{sv}"));
        appendDictionary(writer, cursor, depth + 1);
        writer.check(sd_bus_message_close_container(message));
        return std::nullopt;
    default:
        writer.check(sd_bus_message_open_container(message, 'v', "v"));
        appendVariant(writer, cursor, depth + 1);
        writer.check(sd_bus_message_close_container(message));
        return std::nullopt;
    }
}

PortalResults appendDictionary(Writer& writer, Cursor& cursor, int depth)
{
    PortalResults expected;
    writer.check(sd_bus_message_open_container(writer.message, 'a', "{sv}"));
    for (std::uint8_t count = cursor.byte() % 6; count > 0 && !writer.failed; --count) {
        const std::uint8_t pick = cursor.byte();
        const std::string key = pick < 200 ? knownKeys[pick % std::size(knownKeys)] : cursor.text();
        writer.check(sd_bus_message_open_container(writer.message, 'e', "sv"));
        writer.check(sd_bus_message_append(writer.message, "s", key.c_str()));
        auto value = appendVariant(writer, cursor, depth);
        writer.check(sd_bus_message_close_container(writer.message));
        if (value)
            expected.emplace(key, std::move(*value));
    }
    writer.check(sd_bus_message_close_container(writer.message));
    return expected;
}

struct Message {
    sd_bus_message* pointer = nullptr;
    ~Message() { sd_bus_message_unref(pointer); }
};

}

// The answers of the desktop portal's Requests (the Response signal's code and results), which come
// from whatever program holds the portal's name on the session bus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Cursor cursor { data, size };
    Message message;
    fuzz::require(sd_bus_message_new_signal(messageBus(), &message.pointer, "/org/freedesktop/portal/desktop/request/1_1/t",
                      "org.freedesktop.portal.Request", "Response")
            >= 0,
        "a signal can be made");
    Writer writer { message.pointer };
    const std::uint32_t code = cursor.word();
    // Mostly the portal's shape; else a body of another one.
    const std::uint8_t shape = cursor.byte() % 8;
    std::optional<PortalResults> expected;
    if (shape == 0) {
        writer.check(sd_bus_message_append(message.pointer, "s", "no code"));
    } else if (shape == 1) {
        writer.check(sd_bus_message_append(message.pointer, "ua{ss}", code, 1, "size", "big"));
    } else {
        writer.check(sd_bus_message_append(message.pointer, "u", code));
        expected = appendDictionary(writer, cursor, 0);
    }
    if (writer.failed || sd_bus_message_seal(message.pointer, 1, 0) < 0 || sd_bus_message_rewind(message.pointer, 1) < 0)
        return 0;
    std::optional<DesktopPortalBus::Response> response;
    try {
        response = readPortalResponse(message.pointer);
    } catch (const CaptureStreamError&) {
    }
    fuzz::require(response.has_value() == expected.has_value(), "only a body of the portal's shape is read, and every such body is");
    if (response) {
        fuzz::require(response->code == code, "the code is the body's");
        fuzz::require(response->results == *expected, "the results hold every value of a known type, the first of a key winning");
    }
    return 0;
}
