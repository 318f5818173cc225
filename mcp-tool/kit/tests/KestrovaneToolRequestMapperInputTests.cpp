#include "mcp-tool/kit/KestrovaneToolRequestMapper.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/tests/KestrovaneToolRequestMapperTesting.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

namespace kestrovaneToolRequestMapperInputTests {

using namespace kestrovane;
using namespace kestrovane::mcp;
using kestrovane::mcp::test::MapperFailure;

namespace {

using Value = AutomationJSONValue;
using Object = Value::Object;
using Tool = AutomationMCPToolName;
using Code = KestrovaneBridgeError::Code;

constexpr const char* P = mcp::test::projectID;
constexpr const char* J = mcp::test::jobID;

MapperFailure invalid(std::string message)
{
    return { Code::invalidArguments, std::move(message) };
}

std::string controlMessage(const std::string& field, const std::string& hex)
{
    return field + " must not contain control characters; found U+" + hex
        + ". Send the literal value without NUL, tab, newline, or other control characters.";
}

using Outcome = std::variant<std::string, MapperFailure>; // the mapped "path", or the refusal

Outcome mappedPath(const KestrovaneToolRequestMapper& mapper, Tool tool, Object arguments, bool pastSchema = false)
{
    try {
        const auto request = pastSchema ? KestrovaneToolRequestMapperTesting::mapPastSchema(mapper, tool, arguments)
                                        : mapper.map(rawValue(tool), arguments);
        const Value* path = request.payload.member("path");
        return path && path->string() ? *path->string() : std::string("(no path)");
    } catch (const KestrovaneBridgeError& error) {
        EXPECT_FALSE(error.details());
        EXPECT_TRUE(error.identity().empty());
        return MapperFailure { error.code(), error.message() };
    }
}

Object exportStart(Value path)
{
    return { { "action", "start" }, { "projectId", P }, { "jobId", J }, { "path", std::move(path) } };
}

}

TEST(KestrovaneToolRequestMapperInput, PathsBecomeAbsoluteAgainstTheInjectedDirectories)
{
    const KestrovaneToolRequestMapper mapper("/home/ada/work", "/home/ada", mcp::test::countingOperationIDs());
    const std::pair<std::string, Outcome> cases[] = {
        { "~", "/home/ada" },
        { "~/clip.mp4", "/home/ada/clip.mp4" },
        { "~ada/clip.mp4", "/home/ada/work/~ada/clip.mp4" },
        { "old/../clip.mp4", "/home/ada/work/clip.mp4" },
        { "./a/./b/../clip.mp4", "/home/ada/work/a/clip.mp4" },
        { "../../../../clip.mp4", "/clip.mp4" },
        { "/private/tmp/clip.mp4", "/tmp/clip.mp4" },
        { " clip.mp4 ", "/home/ada/work/ clip.mp4 " },
        { "   ", invalid("path must not be empty or whitespace.") },
        { "a\tb.mp4", invalid(controlMessage("path", "0009")) },
        { "a\x7F.mp4", invalid(controlMessage("path", "007F")) },
        { "a\nb.mp4", invalid(controlMessage("path", "000A")) },
        { "a\xC2\x85.mp4", "/home/ada/work/a\xC2\x85.mp4" },
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(path)), expected);
    }
}

TEST(KestrovaneToolRequestMapperInput, EachToolNormalisesForItsPurpose)
{
    kestrovane::test::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    std::filesystem::create_symlink(folder / "real" / "clip.mov", folder / "link" / "alias.mov");
    const std::string base = folder.path().string();
    const std::string real = std::filesystem::canonical(folder / "real").string();
    const KestrovaneToolRequestMapper mapper(base, "/home/ada", mcp::test::countingOperationIDs());

    struct Case {
        const char* name;
        Tool tool;
        Object arguments;
        Outcome expected;
    };
    const Case cases[] = {
        { "opening a media file resolves its links", Tool::openProject, { { "path", "link/alias.mov" } }, real + "/clip.mov" },
        { "opening a project package keeps its links", Tool::openProject, { { "path", "link/Demo.kestrovane" } }, base + "/link/Demo.kestrovane" },
        { "saving adds the package extension and resolves the parent", Tool::saveProject, { { "projectId", P }, { "path", "link/Copy" } },
            real + "/Copy.kestrovane" },
        { "saving keeps an extension in any letter case", Tool::saveProject, { { "projectId", P }, { "path", "link/Copy.KESTROVANE" } },
            real + "/Copy.KESTROVANE" },
        { "saving without a path sends none", Tool::saveProject, { { "projectId", P } }, "(no path)" },
        { "an export names its file as given", Tool::export_, exportStart("link/out.mp4"), base + "/link/out.mp4" },
        { "a caption export too", Tool::editCaptions, { { "action", "export_srt" }, { "projectId", P }, { "path", "link/a.srt" } },
            base + "/link/a.srt" },
        { "opening needs a path", Tool::openProject, {}, invalid("Missing required field: path.") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(mappedPath(mapper, entry.tool, entry.arguments, true), entry.expected);
    }
}

TEST(KestrovaneToolRequestMapperInput, PathReadersRefuseWhatIsNoPath)
{
    const KestrovaneToolRequestMapper mapper("/work", "/home/ada", mcp::test::countingOperationIDs());
    const std::pair<Object, MapperFailure> cases[] = {
        { { { "projectId", P }, { "path", 5 } }, invalid("path must be a string.") },
        { { { "projectId", P }, { "path", "" } }, invalid("path must not be empty or whitespace.") },
        { { { "projectId", P }, { "path", "\n\t " } }, invalid("path must not be empty or whitespace.") },
        { { { "projectId", P }, { "path", " \x1F" } }, invalid(controlMessage("path", "001F")) },
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(Value(arguments).serialized());
        EXPECT_EQ(mappedPath(mapper, Tool::saveProject, arguments, true), Outcome(expected));
    }
    EXPECT_EQ(mappedPath(mapper, Tool::export_, { { "action", "start" }, { "projectId", P }, { "jobId", J } }, true),
        Outcome(invalid("Missing required field: path.")));
}

TEST(KestrovaneToolRequestMapperInput, ANormalisedPathHoldsAtMost1024Scalars)
{
    const KestrovaneToolRequestMapper mapper("/w", "/home/ada", mcp::test::countingOperationIDs());
    const std::string combiningAcute = "\xCC\x81";
    auto pathOf = [](std::size_t scalars, const std::string& unit) {
        std::string path = "/";
        for (std::size_t index = 1; index < scalars; ++index)
            path += unit;
        return path;
    };
    const std::string limit = "The normalized path exceeds Kestrovane's 1024-character limit.";
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(pathOf(1024, "a"))), Outcome(pathOf(1024, "a")));
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(pathOf(1025, "a")), true), Outcome(invalid(limit)));
    // Each combining mark is a scalar of its own, although it draws as part of the letter before it.
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(pathOf(1024, combiningAcute))), Outcome(pathOf(1024, combiningAcute)));
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart("e" + pathOf(1024, combiningAcute)), true), Outcome(invalid(limit)));
    // Relative paths are measured after the working directory is put in front.
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(std::string(1021, 'a'))), Outcome("/w/" + std::string(1021, 'a')));
    EXPECT_EQ(mappedPath(mapper, Tool::export_, exportStart(std::string(1022, 'a'))), Outcome(invalid(limit)));
}

TEST(KestrovaneToolRequestMapperInput, ScreenedTextsRefuseControlCharactersAndCaptionsAlsoC1)
{
    const KestrovaneToolRequestMapper mapper("/w", "/home/ada", mcp::test::countingOperationIDs());
    const std::string nel = "\xC2\x85";
    struct Case {
        const char* name;
        Tool tool;
        Object arguments;
        std::optional<MapperFailure> expected;
    };
    const Object rect { { "x", 0 }, { "y", 0 }, { "width", 1 }, { "height", 1 } };
    const Object at { { "x", 0.5 }, { "y", 0.5 } };
    const Case cases[] = {
        { "a caption text with a C1 control", Tool::editCaptions,
            { { "action", "set_text" }, { "projectId", P }, { "id", J }, { "text", "a" + nel + "b" } },
            invalid("caption text must not contain control characters.") },
        { "a caption text with a tab", Tool::editCaptions, { { "action", "set_text" }, { "projectId", P }, { "id", J }, { "text", "a\tb" } },
            invalid("caption text must not contain control characters.") },
        { "an annotation text with a C1 control", Tool::editScreenshot,
            { { "action", "annotate" }, { "projectId", P }, { "kind", "text" }, { "at", at }, { "text", "a" + nel } }, std::nullopt },
        { "an annotation text with a line feed", Tool::editScreenshot,
            { { "action", "annotate" }, { "projectId", P }, { "kind", "text" }, { "at", at }, { "text", "a\nb" } },
            invalid(controlMessage("text", "000A")) },
        { "an annotation colour", Tool::editScreenshot,
            { { "action", "annotate" }, { "projectId", P }, { "kind", "ellipse" }, { "rect", rect }, { "color", "#fff\x1B" } },
            invalid(controlMessage("color", "001B")) },
        { "a video annotation text", Tool::editVideoAnnotations,
            { { "action", "add" }, { "projectId", P }, { "kind", "text" }, { "start", 0 }, { "end", 1 }, { "at", at }, { "text", "\x7F" } },
            invalid(controlMessage("text", "007F")) },
        { "a marker label", Tool::controlRecording, { { "action", "mark" }, { "label", "in\rtro" } }, invalid(controlMessage("label", "000D")) },
        { "a style preset", Tool::editStyle, { { "action", "apply_preset" }, { "projectId", P }, { "preset", "\x01" } },
            invalid(controlMessage("preset", "0001")) },
        { "a background colour", Tool::editStyle, { { "action", "background_color" }, { "projectId", P }, { "color", "red\x0B" } },
            invalid(controlMessage("color", "000B")) },
        { "an unscreened key", Tool::editTimeline, { { "action", "split" }, { "projectId", P }, { "at", 1 } }, std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<MapperFailure> refusal;
        try {
            mapper.map(rawValue(entry.tool), entry.arguments);
        } catch (const KestrovaneBridgeError& error) {
            refusal = MapperFailure { error.code(), error.message() };
        }
        EXPECT_EQ(refusal, entry.expected);
    }
}

TEST(KestrovaneToolRequestMapperInput, NulAnywhereInTheArgumentsFailsBeforeTheSchema)
{
    using namespace std::string_literals;
    const KestrovaneToolRequestMapper mapper("/w", "/home/ada", mcp::test::countingOperationIDs());
    // Both calls would fail the schema too; the NUL is reported first, with its path.
    const Object nested { { "projectId", P }, { "settings", Object { { "format", "gif\0"s }, { "bogus", 1 } } } };
    EXPECT_EQ(mappedPath(mapper, Tool::configureExport, nested), Outcome(invalid(controlMessage("$.settings.format", "0000"))));
    const Object name { { "action", "pause" }, { "x\0y"s, 1 } };
    EXPECT_EQ(mappedPath(mapper, Tool::controlRecording, name), Outcome(invalid(controlMessage("$", "0000"))));
}

TEST(KestrovaneToolRequestMapperInput, IdentifiersMustBeUUIDsNamedByTheirOrigin)
{
    const KestrovaneToolRequestMapper mapper("/w", "/home/ada", mcp::test::countingOperationIDs());
    struct Case {
        const char* name;
        Tool tool;
        Object arguments;
        MapperFailure expected;
    };
    const Case cases[] = {
        { "a job identifier", Tool::export_, { { "action", "status" }, { "projectId", P }, { "jobId", "job-1" } },
            invalid("jobId must be a UUID generated by the caller.") },
        { "a project identifier of an edit", Tool::editTimeline, { { "action", "split" }, { "projectId", "project" }, { "at", 1 } },
            invalid("projectId must be a UUID returned by Kestrovane.") },
        { "a project identifier that is only present", Tool::listStyles, { { "projectId", "{" + std::string(P) + "}" } },
            invalid("projectId must be a UUID returned by Kestrovane.") },
        { "project before job", Tool::generateCaptions, { { "action", "cancel" }, { "projectId", "p" }, { "jobId", "j" } },
            invalid("projectId must be a UUID returned by Kestrovane.") },
        { "a required project left out", Tool::editTimeline, { { "action", "split" }, { "at", 1 } }, invalid("Missing required field: projectId.") },
        { "a required job left out", Tool::generateCaptions, { { "action", "status" } }, invalid("Missing required field: jobId.") },
        { "an empty job", Tool::generateCaptions, { { "action", "status" }, { "jobId", "" } }, invalid("jobId must be a non-empty string.") },
        { "an operation to look up", Tool::status, { { "operationId", "E621E1F8C36C495A93FC0C247A3E6E5F" } },
            invalid("operationId must be a UUID generated by the kestrovane-mcp command-line tool.") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(mappedPath(mapper, entry.tool, entry.arguments, true), Outcome(entry.expected));
    }
    // Through the whole mapper the schema refuses such identifiers first, at their path.
    EXPECT_EQ(mappedPath(mapper, Tool::listStyles, { { "projectId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5" } }),
        Outcome(invalid("$.projectId must contain at least 36 character(s).")));
}

TEST(KestrovaneToolRequestMapperInput, TheProcessMapperResolvesAgainstTheWorkingDirectory)
{
    const auto mapper = KestrovaneToolRequestMapper::forCurrentProcess();
    const auto path = mappedPath(mapper, Tool::export_, exportStart("clip.mp4"));
    EXPECT_EQ(path, Outcome(std::filesystem::current_path().string() + "/clip.mp4"));
}

}
