#include "mcp-server/framing/Frame.h"
#include "mcp-server/framing/tests/DescriptorStream.h"

#include <gtest/gtest.h>
#include <optional>

namespace frameTests {

using namespace kestrovane::mcpserver;
using common::ServerError;
using test::DescriptorStream;
using test::frameHeader;

namespace {

struct Ends {
    DescriptorStream near;
    DescriptorStream far;
};

Ends connectedEnds()
{
    auto [near, far] = test::streamSocketPair();
    return { DescriptorStream(std::move(near)), DescriptorStream(std::move(far)) };
}

struct ExpectedFailure {
    const common::ErrorIdentity* identity;
    std::string text;
};

void expectFailure(const std::function<void()>& action, const ExpectedFailure& expected)
{
    try {
        action();
        ADD_FAILURE() << "no failure, expected " << expected.text;
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.is(*expected.identity)) << error.text();
        EXPECT_EQ(error.text(), expected.text);
    }
}

}

TEST(Frame, ReadsWhatThePeerSentWithinTheLimitAndRefusesTheRest)
{
    const std::string sixteen(16, 'x');
    struct Case {
        const char* name;
        std::string sent; // then the peer closes its end
        std::uint32_t limit;
        std::vector<std::string> frames;
        ExpectedFailure failure;
    };
    const std::vector<Case> cases {
        { "exactly the limit, then a clean end", frameHeader(16) + sixteen, 16, { sixteen }, { &common::endOfStream, "EOF" } },
        { "two frames back to back", frameHeader(1) + "a" + frameHeader(2) + "bc", 16, { "a", "bc" }, { &common::endOfStream, "EOF" } },
        { "one byte over the limit", frameHeader(17) + sixteen + "x", 16, {},
            { &framing::frameTooLarge, "bridge frame exceeds the configured limit: 17 > 16" } },
        { "zero header", frameHeader(0), 16, {}, { &framing::emptyFrame, "empty bridge frame" } },
        { "nothing at all", "", 16, {}, { &common::endOfStream, "EOF" } },
        { "end after one header byte", frameHeader(5).substr(0, 1), 16, {}, { &common::unexpectedEndOfStream, "unexpected EOF" } },
        { "end after three header bytes", frameHeader(5).substr(0, 3), 16, {},
            { &common::unexpectedEndOfStream, "unexpected EOF" } },
        { "end inside the payload", frameHeader(5) + "abc", 16, {}, { &common::unexpectedEndOfStream, "unexpected EOF" } },
        { "end inside the second frame's header", frameHeader(1) + "a" + frameHeader(2).substr(0, 2), 16, { "a" },
            { &common::unexpectedEndOfStream, "unexpected EOF" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto ends = connectedEnds();
        ends.far.writeRaw(testCase.sent);
        ends.far.close();
        for (const auto& frame : testCase.frames)
            EXPECT_EQ(framing::read(ends.near, testCase.limit), frame);
        expectFailure([&] { framing::read(ends.near, testCase.limit); }, testCase.failure);
    }
}

TEST(Frame, AHostileHeaderIsRefusedBeforeAnyPayloadByteIsRead)
{
    auto ends = connectedEnds();
    ends.far.writeRaw(frameHeader(0xFFFFFFFF) + "payload");
    expectFailure([&] { framing::read(ends.near, 262144); },
        { &framing::frameTooLarge, "bridge frame exceeds the configured limit: 4294967295 > 262144" });
    EXPECT_EQ(ends.near.unreadBytes(), 7u);
}

TEST(Frame, WritesALengthPrefixedPayloadWithinTheLimitAndNothingOtherwise)
{
    const std::string sixteen(16, 'y');
    struct Case {
        const char* name;
        std::string payload;
        std::optional<ExpectedFailure> failure;
    };
    const std::vector<Case> cases {
        { "exactly the limit", sixteen, std::nullopt },
        { "one byte", "z", std::nullopt },
        { "one byte over the limit", sixteen + "y",
            ExpectedFailure { &framing::frameTooLarge, "bridge frame exceeds the configured limit: 17 > 16" } },
        { "empty payload", "", ExpectedFailure { &framing::emptyFrame, "empty bridge frame" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto ends = connectedEnds();
        if (testCase.failure) {
            expectFailure([&] { framing::write(ends.near, testCase.payload, 16); }, *testCase.failure);
            EXPECT_EQ(ends.far.unreadBytes(), 0u);
            continue;
        }
        framing::write(ends.near, testCase.payload, 16);
        EXPECT_EQ(ends.far.unreadBytes(), 4 + testCase.payload.size());
        EXPECT_EQ(framing::read(ends.far, 16), testCase.payload);
    }
}

namespace {

// A writer at the edge of the machine that reports a fixed count for every write.
struct ReportingWriter : framing::ByteWriter {
    std::ptrdiff_t reported;
    int calls = 0;
    std::ptrdiff_t write(std::span<const char>) override
    {
        ++calls;
        return reported;
    }
};

}

TEST(Frame, AWriteThatTakesNothingOrMoreThanOfferedIsAShortWrite)
{
    for (std::ptrdiff_t reported : { std::ptrdiff_t(0), std::ptrdiff_t(-1), std::ptrdiff_t(4) }) {
        SCOPED_TRACE(reported);
        ReportingWriter writer;
        writer.reported = reported;
        expectFailure([&] { framing::writeAll(writer, "abc"); }, { &common::shortWrite, "short write" });
        EXPECT_EQ(writer.calls, 1);
    }
}

TEST(Frame, WriteAllContinuesAfterPartialWrites)
{
    struct OneByteWriter : framing::ByteWriter {
        std::string received;
        std::ptrdiff_t write(std::span<const char> bytes) override
        {
            received += bytes[0];
            return 1;
        }
    } writer;
    framing::writeAll(writer, "abcd");
    EXPECT_EQ(writer.received, "abcd");
}

}
