#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneJSONTests {
namespace {

using Code = KestrovaneBridgeError::Code;
using Object = AutomationJSONValue::Object;

// A pipe whose read end stands in for standard input.
class InputPipe {
public:
    InputPipe()
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0)
            throw PosixError(errno, "pipe2");
    }
    ~InputPipe()
    {
        closeWriting();
        ::close(m_ends[0]);
    }
    int readEnd() const { return m_ends[0]; }
    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_ends[1], bytes.data(), bytes.size());
            ASSERT_GT(written, 0);
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    void closeWriting()
    {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        m_ends[1] = -1;
    }
    // What the reader left unread, up to end of input.
    std::size_t remaining()
    {
        std::size_t count = 0;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_ends[0], buffer, sizeof buffer)) > 0)
            count += static_cast<std::size_t>(got);
        return count;
    }

private:
    int m_ends[2];
};

Object readWhole(std::string_view input)
{
    InputPipe pipe;
    pipe.write(input);
    pipe.closeWriting();
    return KestrovaneJSON::readRequestFromStandardInput(pipe.readEnd());
}

// A JSON object of exactly the size, padded in one string member.
std::string objectOfSize(std::size_t size, std::string_view head = R"({"ok":true,"pad":")")
{
    std::string text(head);
    text.append(size - text.size() - 2, 'x');
    text.append("\"}");
    return text;
}

void expectBridgeError(const std::function<void()>& run, Code code, std::string_view message)
{
    EXPECT_EQ(test::failureOf<KestrovaneBridgeError>(run), KestrovaneBridgeError(code, std::string(message)));
}

constexpr std::string_view lineMessage = "The Kestrovane bridge requires exactly one bounded JSON line.";
constexpr std::string_view objectMessage = "The Kestrovane request must be one JSON object.";

TEST(KestrovaneJSON, TheRequestLineIsOneBoundedLineHoldingOneObject)
{
    const std::string largest = objectOfSize(4096, R"({"cmd":"status","pad":")");
    EXPECT_EQ(readWhole(largest + "\n"), (Object { { "cmd", "status" }, { "pad", std::string(4096 - 25, 'x') } }));
    EXPECT_EQ(readWhole("{}\n"), Object {});

    struct Case {
        const char* name;
        std::string input;
        std::string_view message;
    };
    const std::vector<Case> cases {
        { "one byte over the limit", objectOfSize(4097) + "\n", lineMessage },
        { "far over the limit", objectOfSize(20000) + "\n", lineMessage },
        { "empty input", "", lineMessage },
        { "a line without a line feed", "{}", lineMessage },
        { "two lines", "{}\n{}\n", lineMessage },
        { "a line followed by an empty line", "{}\n\n", lineMessage },
        { "an array", "[{}]\n", objectMessage },
        { "a bare number", "7\n", objectMessage },
        { "a string", "\"{}\"\n", objectMessage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectBridgeError([&] { readWhole(c.input); }, Code::invalidArguments, c.message);
    }
}

TEST(KestrovaneJSON, TheReaderNeverAsksForMoreThanOneByteBeyondTheLongestLine)
{
    InputPipe pipe;
    pipe.write(std::string(10000, ' '));
    pipe.closeWriting();
    expectBridgeError([&] { KestrovaneJSON::readRequestFromStandardInput(pipe.readEnd()); }, Code::invalidArguments, lineMessage);
    EXPECT_EQ(pipe.remaining(), 10000u - 4098u);
}

TEST(KestrovaneJSON, ALineArrivingInPiecesIsReadWhole)
{
    InputPipe pipe;
    std::thread writer([&] {
        pipe.write(R"({"cmd":)");
        pipe.write(R"("ping"})");
        pipe.write("\n");
        pipe.closeWriting();
    });
    const Object request = KestrovaneJSON::readRequestFromStandardInput(pipe.readEnd());
    writer.join();
    EXPECT_EQ(request, (Object { { "cmd", "ping" } }));
}

TEST(KestrovaneJSON, ParseAndReadErrorsPassThroughUnchanged)
{
    for (std::string_view text : { "not json\n", "{\"a\":}\n", "{\"a\":1} x\n", "\xff\xfe\n" })
        EXPECT_THROW(readWhole(text), CodingError) << text;
    // A lone line feed is one line, but the empty text before it is no JSON.
    EXPECT_THROW(readWhole("\n"), CodingError);
    std::string deep(600, '[');
    EXPECT_THROW(readWhole("{\"a\":" + deep + "\n"), CodingError);

    try {
        KestrovaneJSON::readRequestFromStandardInput(-1);
        ADD_FAILURE() << "read from no descriptor";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EBADF);
    }
}

TEST(KestrovaneJSON, CompactEncodingIsStableAndUnescaped)
{
    const AutomationJSONValue value(Object {
        { "z", 0.5 },
        { "b", AutomationJSONValue::Array { true, nullptr, "a/b", -3 } },
        { "a", 128.0 },
        { "\u00e9t\u00e9", "caf\u00e9 \"q\" \\ \n\t\u0001" },
        { "A", Object { { "y", 1 }, { "x", 1e300 } } },
    });
    const std::string expected = "{\"A\":{\"x\":1e+300,\"y\":1},\"a\":128,\"b\":[true,null,\"a/b\",-3],\"z\":0.5,"
                                 "\"\u00e9t\u00e9\":\"caf\u00e9 \\\"q\\\" \\\\ \\n\\t\\u0001\"}";
    EXPECT_EQ(KestrovaneJSON::compactData(value), expected);
    EXPECT_EQ(KestrovaneJSON::compactString(value), expected);
    EXPECT_EQ(KestrovaneJSON::compactData(AutomationJSONValue(-0.0)), "0");
}

TEST(KestrovaneJSON, ValuesThatCannotBeWrittenFail)
{
    for (double number : { std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() }) {
        const AutomationJSONValue value(Object { { "n", number } });
        EXPECT_THROW(KestrovaneJSON::compactData(value), CodingError);
        EXPECT_THROW(KestrovaneJSON::compactString(value), CodingError);
    }
    const AutomationJSONValue text(Object { { "s", std::string("\xc3\x28") } });
    EXPECT_THROW(KestrovaneJSON::compactData(text), CodingError);
    expectBridgeError([&] { KestrovaneJSON::compactString(text); }, Code::invalidResponse, "Kestrovane returned JSON that was not UTF-8.");
    const AutomationJSONValue key(Object { { std::string("\xff"), 1 } });
    expectBridgeError([&] { KestrovaneJSON::compactString(key); }, Code::invalidResponse, "Kestrovane returned JSON that was not UTF-8.");
}

TEST(KestrovaneJSON, TheReplyChecksComeInOrder)
{
    const std::string atLimit = objectOfSize(KestrovaneJSON::maximumResponseBytes);
    EXPECT_EQ(KestrovaneJSON::decodeObject(atLimit).at("ok"), AutomationJSONValue(true));
    EXPECT_EQ(KestrovaneJSON::decodeObject(R"({"ok":false,"error":"no"})"),
        (Object { { "ok", false }, { "error", "no" } }));

    constexpr std::string_view tooLarge = "Kestrovane returned more than the bounded JSON response limit.";
    constexpr std::string_view invalid = "Kestrovane returned invalid or incomplete JSON.";
    constexpr std::string_view noOk = "Kestrovane returned JSON without a top-level Boolean ok field.";
    struct Case {
        const char* name;
        std::string reply;
        Code code;
        std::string_view message;
    };
    const std::vector<Case> cases {
        { "one byte over the limit", objectOfSize(KestrovaneJSON::maximumResponseBytes + 1), Code::responseTooLarge, tooLarge },
        { "over the limit and no JSON", std::string(KestrovaneJSON::maximumResponseBytes + 1, '['), Code::responseTooLarge, tooLarge },
        { "empty", "", Code::invalidResponse, invalid },
        { "cut short", R"({"ok":tr)", Code::invalidResponse, invalid },
        { "trailing bytes", R"({"ok":true} {})", Code::invalidResponse, invalid },
        { "too deep", "{\"ok\":true,\"a\":" + std::string(600, '[') + std::string(600, ']') + "}", Code::invalidResponse, invalid },
        { "not UTF-8", "{\"ok\":true,\"a\":\"\xff\"}", Code::invalidResponse, invalid },
        { "an array", "[true]", Code::invalidResponse, noOk },
        { "no ok", R"({"error":"x"})", Code::invalidResponse, noOk },
        { "ok as text", R"({"ok":"false"})", Code::invalidResponse, noOk },
        { "ok as a number", R"({"ok":1})", Code::invalidResponse, noOk },
        { "ok as null", R"({"ok":null})", Code::invalidResponse, noOk },
    };
    for (const Case& c : cases)
        expectBridgeError([&] { KestrovaneJSON::decodeObject(c.reply); }, c.code, c.message);
}

TEST(KestrovaneJSON, AStringMemberIsReadOnlyFromAnObject)
{
    const AutomationJSONValue object(Object { { "path", "/a" }, { "n", 1 }, { "null", nullptr } });
    EXPECT_EQ(KestrovaneJSON::string("path", object), "/a");
    EXPECT_EQ(KestrovaneJSON::string("n", object), std::nullopt);
    EXPECT_EQ(KestrovaneJSON::string("null", object), std::nullopt);
    EXPECT_EQ(KestrovaneJSON::string("missing", object), std::nullopt);
    EXPECT_EQ(KestrovaneJSON::string("path", AutomationJSONValue("path")), std::nullopt);
    EXPECT_EQ(KestrovaneJSON::string("0", AutomationJSONValue(AutomationJSONValue::Array { "a" })), std::nullopt);
}

}
}
