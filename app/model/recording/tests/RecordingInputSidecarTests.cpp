#include "app/model/recording/RecordingInputSidecar.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::recordingInputSidecarTests {
namespace {

namespace Sidecar = RecordingInputSidecar;

const std::string headerJson = R"({"sampleRate":60,"recordingWidth":1920,"recordingHeight":1080,"motionReferenceWidth":1440,)"
                               R"("motionReferenceHeight":900,"isWindowCapture":false,"preservesAlpha":true,"pixelScale":2,"windowCornerRadius":10})";
const Sidecar::Header header { 60, 1920, 1080, 1440, 900, std::nullopt, false, true, 2, 10 };

std::string headerLine(std::string version = R"("v":1,)", const std::string& object = headerJson)
{
    return R"({"t":"header",)" + version + R"("header":)" + object + "}\n";
}

Sidecar::Contents contents(std::optional<Sidecar::Header> header, std::vector<HostTimeCursorSample> cursor = {},
    std::vector<Sidecar::Keystroke> keystrokes = {}, std::vector<CursorVideoSegmentTiming> segments = {})
{
    return { std::move(header), std::move(cursor), std::move(keystrokes), std::move(segments) };
}

TEST(RecordingInputSidecar, DecodingTakesEachLineOnItsOwn)
{
    const std::string pointer = R"({"t":"c","h":1,"x":0.5,"y":0.25})"
                                "\n";
    const HostTimeCursorSample pointerSample { 1, 0.5, 0.25, false, CursorKind::pointer };
    const std::string otherHeader = R"({"sampleRate":30,"recordingWidth":1,"recordingHeight":1,"motionReferenceWidth":1,)"
                                    R"("motionReferenceHeight":1,"referenceDisplayHeight":1117,"isWindowCapture":true,"preservesAlpha":false,"pixelScale":1,"windowCornerRadius":0})";
    std::string deep(600, '[');
    deep += std::string(600, ']');
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Sidecar::Contents> expected;
    };
    std::vector<Case> cases {
        { "an empty file", "", contents(std::nullopt) },
        { "only cursor lines", pointer + pointer, contents(std::nullopt, { pointerSample, pointerSample }) },
        { "blank lines and a missing final line feed", "\n\n" + headerLine() + "\n\n" + pointer.substr(0, pointer.size() - 1),
            contents(header, { pointerSample }) },
        { "version 0 and no version are accepted", headerLine(R"("v":0,)") + headerLine(""), contents(header) },
        { "the first header wins", headerLine() + headerLine(R"("v":1,)", otherHeader), contents(header) },
        { "a header without a required key is skipped",
            headerLine(R"("v":1,)", R"({"sampleRate":60})") + headerLine(R"("v":1,)", otherHeader),
            contents(Sidecar::Header { 30, 1, 1, 1, 1, 1117, true, false, 1, 0 }) },
        { "a newer version refuses the file", headerLine() + pointer + headerLine(R"("v":2,)"), std::nullopt },
        { "a newer version without a header object refuses the file", pointer + R"({"t":"header","v":2})" "\n", std::nullopt },
        { "a version that is not an integer skips the line", headerLine(R"("v":1.5,)") + pointer, contents(std::nullopt, { pointerSample }) },
        { "pressed text cursor", R"({"t":"c","h":2,"x":-0.1,"y":1.2,"p":true,"kind":"text"})" "\n",
            contents(std::nullopt, { { 2, -0.1, 1.2, true, CursorKind::text } }) },
        { "null reads as absent", R"({"t":"c","h":1,"x":0.5,"y":0.25,"p":null,"kind":null,"extra":[1,{"a":2}]})" "\n",
            contents(std::nullopt, { pointerSample }) },
        { "an unknown cursor kind skips the line, not its neighbours",
            pointer + R"({"t":"c","h":3,"x":0,"y":0,"kind":"arrow"})" "\n" + pointer, contents(std::nullopt, { pointerSample, pointerSample }) },
        { "a pressed flag that is not a Boolean", R"({"t":"c","h":3,"x":0,"y":0,"p":1})" "\n", contents(std::nullopt) },
        { "a cursor line without y", R"({"t":"c","h":3,"x":0})" "\n", contents(std::nullopt) },
        { "a keystroke without modifiers", R"({"t":"k","h":4,"code":4294967295,"label":"⌘A"})" "\n",
            contents(std::nullopt, {}, { { 4, 4294967295u, 0, "⌘A" } }) },
        { "keystrokes out of range or without a label",
            R"({"t":"k","h":4,"code":-1,"label":"A"})" "\n" R"({"t":"k","h":4,"code":1.5,"label":"A"})" "\n"
            R"({"t":"k","h":4,"code":4294967296,"label":"A"})" "\n" R"({"t":"k","h":4,"code":1,"mod":-1,"label":"A"})" "\n"
            R"({"t":"k","h":4,"code":1})" "\n" R"({"t":"k","h":4,"code":"1","label":"A"})" "\n"
            R"({"t":"k","h":5,"code":7,"mod":256,"label":"B"})" "\n",
            contents(std::nullopt, {}, { { 5, 7, 256, "B" } }) },
        { "frames that are not pairs are dropped", R"({"t":"seg","first":10,"last":12,"duration":2,"frames":[[10,0],[11,1,2],[12],[]]})" "\n",
            contents(std::nullopt, {}, {}, { { 10, 12, 2, { { 10, 0 } } } }) },
        { "a segment without frames", R"({"t":"seg","first":10,"last":12,"duration":2})" "\n", contents(std::nullopt, {}, {}, { { 10, 12, 2, {} } }) },
        { "frames that are not arrays of numbers skip the line",
            R"({"t":"seg","first":1,"last":2,"duration":1,"frames":[[1,"a"]]})" "\n" R"({"t":"seg","first":1,"last":2,"duration":1,"frames":[1,2]})" "\n"
            R"({"t":"seg","first":1,"last":2,"duration":1,"frames":{"a":[1,2]}})" "\n",
            contents(std::nullopt) },
        { "a segment without its duration", R"({"t":"seg","first":1,"last":2})" "\n", contents(std::nullopt) },
        { "unknown kinds, other JSON and broken lines are ignored",
            R"({"t":"zoom","h":1})" "\n" "[1,2]\n" "not json\n" R"({"h":1,"x":0,"y":0})" "\n" R"({"t":7})" "\n" + deep + "\n"
                + R"({"t":"c","h":1,"x":0.5,"y":0.25,"nested":)" + deep + "}\n" + pointer,
            contents(std::nullopt, { pointerSample }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Sidecar::decode(testCase.bytes), testCase.expected);
    }
}

TEST(RecordingInputSidecar, OnlyTheFirstEightMillionLinesAreRead)
{
    std::string filler;
    filler.reserve(2 * Sidecar::maximumLineCount);
    for (std::size_t index = 0; index + 1 < Sidecar::maximumLineCount; ++index)
        filler += "1\n";
    auto newer = headerLine(R"("v":2,)");

    EXPECT_EQ(Sidecar::decode(filler + newer), std::nullopt);
    auto beyond = Sidecar::decode(filler + "\n\n1\n" + newer + R"({"t":"c","h":1,"x":0,"y":0})" "\n");
    EXPECT_EQ(beyond, contents(std::nullopt));
}

TEST(RecordingInputSidecar, RecordsAreWrittenAsCompactLinesAndReadBack)
{
    std::vector<Sidecar::Record> records {
        HostTimeCursorSample { 100.25, 0.5, 0.75, true, CursorKind::text },
        Sidecar::Keystroke { 100.5, 0, 0x100000, "⌘A" },
        CursorVideoSegmentTiming { 100, 101, 1, { { 100, 0 }, { 100.5, 0.5 } } },
    };
    auto text = *Sidecar::encode(Sidecar::headerLine(header)) + Sidecar::encode(records);

    EXPECT_EQ(text,
        R"({"header":{"isWindowCapture":false,"motionReferenceHeight":900.0,"motionReferenceWidth":1440.0,"pixelScale":2.0,)"
        R"("preservesAlpha":true,"recordingHeight":1080.0,"recordingWidth":1920.0,"sampleRate":60.0,"windowCornerRadius":10.0},"t":"header","v":1})" "\n"
        R"({"h":100.25,"kind":"text","p":true,"t":"c","x":0.5,"y":0.75})" "\n"
        R"({"code":0,"h":100.5,"label":"⌘A","mod":1048576,"t":"k"})" "\n"
        R"({"duration":1.0,"first":100.0,"frames":[[100.0,0.0],[100.5,0.5]],"last":101.0,"t":"seg"})" "\n");
    EXPECT_EQ(Sidecar::decode(text),
        contents(header, { std::get<HostTimeCursorSample>(records[0]) }, { std::get<Sidecar::Keystroke>(records[1]) },
            { std::get<CursorVideoSegmentTiming>(records[2]) }));
}

TEST(RecordingInputSidecar, ARecordThatCannotBeWrittenIsLeftOutAndItsNeighboursStay)
{
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<Sidecar::Record> records {
        HostTimeCursorSample { 1, 0, 0, false, CursorKind::pointer },
        HostTimeCursorSample { 2, std::nan(""), 0, false, CursorKind::pointer },
        Sidecar::Keystroke { infinity, 1, 0, "A" },
        Sidecar::Keystroke { 3, 1, 0, "\xFF" },
        CursorVideoSegmentTiming { 1, 2, 1, { { 1, 0 }, { 2, infinity } } },
        Sidecar::Keystroke { 4, 2, 0, "B" },
    };
    auto text = Sidecar::encode(records);
    EXPECT_EQ(std::ranges::count(text, '\n'), 2);
    EXPECT_EQ(Sidecar::decode(text), contents(std::nullopt, { { 1, 0, 0, false, CursorKind::pointer } }, { { 4, 2, 0, "B" } }));

    auto withoutHeight = Sidecar::headerLine(header);
    EXPECT_EQ(Sidecar::encode(withoutHeight)->find("referenceDisplayHeight"), std::string::npos);
    withoutHeight.header->pixelScale = std::nan("");
    EXPECT_EQ(Sidecar::encode(withoutHeight), std::nullopt);
}

TEST(RecordingInputSidecar, ASidecarIsNamedAfterItsMovieAndHasNoneOfItsOwn)
{
    struct Case {
        const char* movie;
        const char* sidecar;
    };
    for (const auto& testCase : std::vector<Case> { { "/r/take.mov", "/r/take.input.jsonl" }, { "/r/a.b.mov", "/r/a.b.input.jsonl" },
             { "/r/notes", "/r/notes.input.jsonl" }, { "/r/.hidden", "/r/.hidden.input.jsonl" } }) {
        SCOPED_TRACE(testCase.movie);
        EXPECT_EQ(Sidecar::sidecarURL(testCase.movie), testCase.sidecar);
        EXPECT_TRUE(Sidecar::isSidecar(testCase.sidecar));
        EXPECT_FALSE(Sidecar::isSidecar(testCase.movie));
    }
}

TEST(RecordingInputSidecar, AddingSidecarsFollowsEachMovieWithItsExistingSidecar)
{
    test::TemporaryDirectory folder;
    auto first = folder.write("first.mov", "m");
    auto firstSidecar = folder.write("first.input.jsonl", "s");
    auto second = folder.write("second.mov", "m");
    std::filesystem::create_directory(folder / "folder.input.jsonl");
    auto orphan = folder / "orphan.input.jsonl";

    EXPECT_TRUE(Sidecar::addingSidecars({}).empty());
    EXPECT_EQ(Sidecar::addingSidecars({ first, second, orphan, folder / "folder.mov", first, firstSidecar }),
        (std::vector<std::filesystem::path> { first, firstSidecar, second, orphan, folder / "folder.mov", folder / "folder.input.jsonl", first,
            firstSidecar, firstSidecar }));
}

}
}
