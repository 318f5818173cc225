#include "platform/log/Log.h"
#include "platform/log/LogFormat.h"

#include <gtest/gtest.h>

namespace logFormatTests {

using namespace kestrovane;

TEST(LogFormat, PlaceholdersAreFilledFromTheFieldsInOrder)
{
    struct Case {
        std::string name;
        std::string format;
        std::vector<LogField> fields;
        std::string line;
    };
    const std::vector<Case> cases {
        { "public strings", "Distribution channel missing or unknown ('%{public}s'). Falling back to %{public}s.",
            { publicField("value", ""), publicField("fallback", "production") },
            "Distribution channel missing or unknown (''). Falling back to production." },
        { "pre-formatted precision takes one field", "startup stage=%{public}s elapsed=%.*fms sinceLaunch=%.*fms",
            { publicField("stage", "windows"), publicField("elapsed", "12.50"), publicField("sinceLaunch", "80.25") },
            "startup stage=windows elapsed=12.50ms sinceLaunch=80.25ms" },
        { "integers of every length", "Segment canvas: %ldx%ld, frames=%d size=%lld id=%u",
            { publicField("width", 1920), publicField("height", 1080), publicField("frames", 30),
                publicField("size", std::int64_t { 5'000'000'000 }), publicField("id", 7) },
            "Segment canvas: 1920x1080, frames=30 size=5000000000 id=7" },
        { "plain float", "Clip speed set to %fx", { publicField("speed", 1.5) }, "Clip speed set to 1.5x" },
        { "bool attribute", "complete uiTesting=%{bool,public}d count=%{public}ld",
            { publicField("uiTesting", false), publicField("count", 2) }, "complete uiTesting=false count=2" },
        { "private placeholder redacts a public field", "Removed temporary recording: %{private}s size=%lld",
            { publicField("file", "Secret.mov"), publicField("size", 12) }, "Removed temporary recording: <private> size=12" },
        { "private field stays redacted in a public placeholder", "Project saved to %{public}s",
            { privateField("name", "Secret Plans") }, "Project saved to <private>" },
        { "fields no placeholder took follow the message", "Recording stopped in %.*fs",
            { publicField("elapsed", "1.250"), publicField("segments", 2) }, "Recording stopped in 1.250s segments=2" },
        { "percent sign and stray percent", "Eased 15%, 100%% done at %s", { publicField("at", "end") }, "Eased 15%, 100% done at end" },
        { "placeholder with no field left stays", "first=%s second=%s", { publicField("first", "a") }, "first=a second=%s" },
        { "unterminated attribute stays", "broken %{public", { publicField("value", "x") }, "broken %{public value=x" },
        { "no placeholders", "Saved project", { publicField("entries", 12) }, "Saved project entries=12" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto fields = testCase.fields;
        const auto filled = fillLogFormat(testCase.format, fields);
        LogRecord record { "com.kestrovane", "Formats", LogLevel::info, filled.text, {}, filled.filledFieldCount };
        for (const auto& field : fields)
            record.fields.emplace_back(field.name, field.isPrivate ? std::string(redactedLogValue) : field.value);
        EXPECT_EQ(record.renderedText(), testCase.line);
    }
}

TEST(LogFormat, ALoggedLineCarriesTheFilledMessageAndNoPrivateValue)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });

    Log("TemporaryRecordingStore").info("Removed temporary recording: %{private}s size=%lld",
        { publicField("file", "Secret Plans.mov"), publicField("size", 12), publicField("kept", true) });

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Removed temporary recording: <private> size=12");
    EXPECT_EQ(lines[0].consoleLine(), "[com.kestrovane:TemporaryRecordingStore] info: Removed temporary recording: <private> size=12 kept=true");
    EXPECT_EQ(lines[0].fields, (std::vector<std::pair<std::string, std::string>> { { "file", "<private>" }, { "size", "12" }, { "kept", "true" } }));
}

}
