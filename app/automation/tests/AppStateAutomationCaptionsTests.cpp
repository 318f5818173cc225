#include "app/automation/AppStateAutomation.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/tests/AppStateAutomationEditingFixture.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/exports/CaptionSRTWriter.h"
#include "platform/paths/Paths.h"
#include "platform/text/UnicodeScalars.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationCaptionsTests {

using namespace kestrovane;
using namespace kestrovane::test;
using json = nlohmann::json;
using Operation = CaptionOperation;

namespace {

const std::string textRefusal = "caption text must be nonblank, at most 512 Unicode scalars, and contain no control characters";
const std::string pathRefusal = "SRT export requires a bounded output path without control characters";
const std::string destinationRefusal
    = "SRT export cannot write inside a project package or the application's own folders, or over something that is not a regular file";
// The SRT text of the hello-world transcript on its one clip.
const std::string helloWorldSRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nworld\n";
// U+00E9 and the C1 control U+0085 (next line), as UTF-8.
const std::string eAcute = "\xc3\xa9";
const std::string nextLine = "\xc2\x85";

json editFailed(const std::string& message)
{
    return { { "ok", false }, { "code", "edit_failed" }, { "error", message }, { "reasonCode", "edit_failed" } };
}

json captionRefusal(const std::string& code, const std::string& kind)
{
    return { { "ok", false }, { "code", code }, { "error", "Caption edit refused: " + kind + "." } };
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string made;
    for (std::size_t index = 0; index < times; ++index)
        made += text;
    return made;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, text);
}

enum class Transcript { none, current, pending };

// The automation state over one real video editor (or a screenshot editor) whose transcript is the
// hello-world one, with a recognition waiting beside it or none at all. The router's caption commands
// run against the real handlers, and every folder the destination check knows lies in the test's folder.
struct CaptionCommands {
    AutomationEditingFixture fixture;
    std::filesystem::path folder = fixture.surroundings.folder.path();
    std::filesystem::path home = folder / "home";
    // The state's own overrides, with the settings folder added.
    Paths::ScopedOverrides overrides { { .home = home, .dataHome = folder / "data", .configHome = folder / "config",
        .temporaryDirectory = folder / "tmp", .cacheHome = folder / "cache" } };
    EditorViewModel& editor = *fixture.editor;
    AppStateAutomation& state = *fixture.state;

    explicit CaptionCommands(Transcript transcript = Transcript::current, MediaKind kind = MediaKind::video,
        std::function<void(Project&)> adjust = {})
        : fixture(AutomationEditingFixture::Options { .mediaKind = kind, .prepare = [transcript, adjust](Project& project) {
            project.id = testProjectID();
            if (transcript != Transcript::none)
                project.transcript = helloWorldDocument();
            if (transcript == Transcript::pending)
                project.transcript = withPendingRecognition(*project.transcript);
            if (adjust)
                adjust(project);
        } })
    {
        std::filesystem::create_directories(home);
        // As the window store registers every editor: the lookup pins the session to it.
        fixture.surroundings.editorWindows.registeredEditors[editor.editorSessionID] = fixture.editor;
    }

    // The router's one reply once the main thread has run dry.
    json reply(const std::function<void(AutomationCommandRouter::Completion)>& call)
    {
        std::vector<std::string> replies;
        call([&](std::string text) { replies.push_back(std::move(text)); });
        fixture.surroundings.executor.runUntilIdle();
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? json() : json::parse(replies.front());
    }
    json edit(const json& request)
    {
        return reply([&](auto completion) { AutomationCommandRouter::captionEditResponse(request, state, std::move(completion)); });
    }
    json exportTo(const std::string& path)
    {
        return reply([&](auto completion) { AutomationCommandRouter::captionExportResponse({ { "path", path } }, state, std::move(completion)); });
    }
    json page(const json& request = json::object())
    {
        return reply([&](auto completion) { AutomationCommandRouter::captionInspectionResponse(request, state, std::move(completion)); });
    }

    // The refusal the handler throws, in the form the router replies with.
    json handlerFailure(const std::function<void()>& call)
    {
        try {
            call();
        } catch (...) {
            return json::parse(AutomationCommandRouter::captionCommandFailure(std::current_exception()));
        }
        ADD_FAILURE() << "the handler refused nothing";
        return json();
    }

    const TranscriptDocument& transcript() const { return *editor.project->transcript; }
    Uuid captionID(std::size_t index) const { return transcript().captions().at(index).id; }
    std::vector<Uuid> captionIDs() const
    {
        std::vector<Uuid> ids;
        for (const auto& caption : transcript().captions())
            ids.push_back(caption.id);
        return ids;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> texts;
        for (const auto& caption : transcript().captions())
            texts.push_back(caption.text);
        return texts;
    }
    std::string pendingID() const { return transcript().pendingRecognition()->recognition().id().string(); }
    std::string projectID() const { return editor.editorSessionID.string(); }
    json snapshot() { return AutomationProjectInfo::encode(state.automationProjectInfo(editor)); }

    // The export reply of a file written with the hello-world captions.
    json written(const std::string& path) const
    {
        return { { "ok", true }, { "projectId", projectID() }, { "path", path }, { "cueCount", 2 }, { "estimatedCueCount", 0 } };
    }
};

json idTexts(const std::vector<Uuid>& ids)
{
    auto texts = json::array();
    for (const auto& id : ids)
        texts.push_back(id.string());
    return texts;
}

// A path of exactly `scalars` Unicode scalars through real folders below `base`: folders of 100 two-byte
// scalars each, then a file name holding the C1 control U+0085.
std::string pathOfScalars(const std::filesystem::path& base, std::size_t scalars)
{
    std::string path = base.string();
    const std::string folder = repeated(eAcute, 100);
    while (*UnicodeScalars::count(path) + 122 <= scalars)
        path += "/" + folder;
    std::filesystem::create_directories(path);
    const std::size_t used = *UnicodeScalars::count(path) + 1 + 1 + 4;
    return path + "/" + nextLine + std::string(scalars - used, 'a') + ".srt";
}

}

TEST(AppStateAutomationCaptions, EachWireNameReachesItsOperationAsOneUndoStep)
{
    using Ids = std::vector<Uuid>;
    struct Case {
        const char* name;
        Transcript transcript;
        std::function<json(const CaptionCommands&)> request;
        std::vector<std::string> textsAfter;
        // The captions the reply names, from the captions before the edit and after it.
        std::function<std::pair<Ids, Ids>(const Ids& before, const Ids& after)> touched;
        bool resolvesPending = false;
        bool acceptsPending = false;
    };
    const auto none = [](const Ids&, const Ids&) { return std::pair<Ids, Ids> {}; };
    const std::vector<Case> cases {
        { "split", Transcript::current, [](const auto& c) { return json { { "op", "split" }, { "id", c.captionID(0).string() }, { "offset", 2 } }; },
            { "He", "llo", "world" }, [](const Ids& before, const Ids& after) { return std::pair<Ids, Ids> { { before[0] }, { after[1] } }; } },
        { "merge", Transcript::current, [](const auto& c) { return json { { "op", "merge" }, { "id", c.captionID(0).string() } }; },
            { "Hello world" }, [](const Ids& before, const Ids&) { return std::pair<Ids, Ids> { before, {} }; } },
        { "remove", Transcript::current, [](const auto& c) { return json { { "op", "remove" }, { "id", c.captionID(0).string() } }; }, { "world" },
            [](const Ids& before, const Ids&) { return std::pair<Ids, Ids> { { before[0] }, {} }; } },
        { "set_text", Transcript::current,
            [](const auto& c) { return json { { "op", "set_text" }, { "id", c.captionID(1).string() }, { "text", "there" } }; }, { "Hello", "there" },
            [](const Ids& before, const Ids&) { return std::pair<Ids, Ids> { { before[1] }, {} }; } },
        { "set_timing", Transcript::current,
            [](const auto& c) {
                return json { { "op", "set_timing" }, { "id", c.captionID(1).string() }, { "audioStart", 1.5 }, { "audioEnd", 3 } };
            },
            { "Hello", "world" }, [](const Ids& before, const Ids&) { return std::pair<Ids, Ids> { { before[1] }, {} }; } },
        { "add", Transcript::current,
            [](const auto& c) {
                return json { { "op", "add" }, { "text", "again" }, { "audioStart", 3 }, { "audioEnd", 4 },
                    { "recognitionId", c.transcript().recognition().id().string() } };
            },
            { "Hello", "world", "again" }, [](const Ids&, const Ids& after) { return std::pair<Ids, Ids> { {}, { after[2] } }; } },
        { "show", Transcript::current, [](const auto&) { return json { { "op", "show" }, { "visible", true } }; }, { "Hello", "world" }, none },
        { "accept_pending", Transcript::pending,
            [](const auto& c) { return json { { "op", "accept_pending" }, { "pendingRecognitionId", c.pendingID() } }; }, { "Newer" }, none, true, true },
        { "discard_pending", Transcript::pending,
            [](const auto& c) { return json { { "op", "discard_pending" }, { "pendingRecognitionId", c.pendingID() } }; }, { "Hello", "world" }, none,
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionCommands commands(testCase.transcript);
        const auto request = testCase.request(commands);
        const auto pending = testCase.resolvesPending ? json(commands.pendingID()) : json(nullptr);
        const auto before = commands.captionIDs();
        const auto projectBefore = commands.fixture.projectSnapshot();

        const auto reply = commands.edit(request);

        EXPECT_EQ(commands.texts(), testCase.textsAfter);
        EXPECT_FALSE(commands.transcript().pendingRecognition().has_value() && testCase.resolvesPending);
        const auto [affected, created] = testCase.touched(before, commands.captionIDs());
        const auto recognition = commands.transcript().recognition().id().string();
        if (testCase.acceptsPending) {
            EXPECT_EQ(json(recognition), pending);
        }
        EXPECT_EQ(reply,
            (json { { "ok", true }, { "projectId", commands.projectID() }, { "project", commands.snapshot() }, { "op", testCase.name },
                { "changed", true }, { "affectedCaptionIds", idTexts(affected) }, { "createdCaptionIds", idTexts(created) },
                { "recognitionId", recognition }, { "resolvedPendingRecognitionId", pending } }));
        EXPECT_EQ(commands.fixture.undoAllFiledSteps(), 1);
        EXPECT_EQ(commands.fixture.projectSnapshot(), projectBefore);
    }
}

TEST(AppStateAutomationCaptions, TheTextIsUsedAsSentAndCheckedAgainByTheEdit)
{
    CaptionCommands commands;
    const auto id = commands.captionID(1);
    const auto recognition = commands.transcript().recognition().id();
    const auto reply = commands.edit({ { "op", "set_text" }, { "id", id.string() }, { "text", "  there  " } });
    EXPECT_EQ(reply["op"], "set_text");
    EXPECT_EQ(commands.texts(), (std::vector<std::string> { "Hello", "  there  " }));

    // Scalars are counted, not bytes: 512 two-byte scalars pass.
    commands.state.automationEditCaptions({ Operation::SetText { id, repeated(eAcute, 512) } }, commands.editor);
    EXPECT_EQ(commands.texts()[1], repeated(eAcute, 512));

    const auto before = commands.fixture.projectSnapshot();
    const std::vector<std::pair<const char*, Operation>> refused {
        { "513 scalars", { Operation::SetText { id, repeated(eAcute, 513) } } },
        { "blank", { Operation::SetText { id, " \n\t " } } },
        { "a C1 control", { Operation::SetText { id, "next" + nextLine + "line" } } },
        { "DEL", { Operation::SetText { id, "rub\x7fout" } } },
        { "blank added caption", { Operation::AddAudio { "\n", timeRange(3, 4), recognition } } },
        { "added caption too long", { Operation::AddAudio { std::string(513, 'a'), timeRange(3, 4), recognition } } },
    };
    for (const auto& [name, operation] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(commands.handlerFailure([&] { commands.state.automationEditCaptions(operation, commands.editor); }), editFailed(textRefusal));
        EXPECT_EQ(commands.fixture.projectSnapshot(), before);
    }
    EXPECT_EQ(commands.fixture.undoAllFiledSteps(), 2);
}

TEST(AppStateAutomationCaptions, AScreenshotIsRefusedBeforeTheTextIsLookedAt)
{
    CaptionCommands commands(Transcript::none, MediaKind::screenshot);
    const auto before = commands.fixture.projectSnapshot();
    EXPECT_EQ(commands.handlerFailure([&] { commands.state.automationEditCaptions({ Operation::SetText { Uuid::random(), " " } }, commands.editor); }),
        editFailed("caption edits require a video project"));
    EXPECT_EQ(commands.edit({ { "op", "show" }, { "visible", true } }), editFailed("caption edits require a video project"));
    EXPECT_EQ(commands.fixture.projectSnapshot(), before);
}

TEST(AppStateAutomationCaptions, OperationsOfTheCaretPlayheadAndDisplayTimeAreRefused)
{
    CaptionCommands commands;
    const auto id = commands.captionID(0);
    const auto recognition = commands.transcript().recognition().id();
    const auto before = commands.fixture.projectSnapshot();
    const std::vector<std::pair<const char*, Operation>> cases {
        { "at the caret", { Operation::SplitAtCaret { { id, recognition, "Hello", { 2 } } } } },
        { "at the playhead", { Operation::SplitAtPlayhead { id, 0.5 } } },
        { "added at a display time", { Operation::Add { "again", 3 } } },
    };
    for (const auto& [name, operation] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(commands.handlerFailure([&] { commands.state.automationEditCaptions(operation, commands.editor); }),
            editFailed("unsupported automation caption operation"));
        EXPECT_EQ(commands.fixture.projectSnapshot(), before);
    }
    EXPECT_EQ(commands.fixture.undoAllFiledSteps(), 0);
}

TEST(AppStateAutomationCaptions, TheEditorsRefusalPassesWithItsCaseAndChangesNothing)
{
    struct Case {
        const char* name;
        Transcript transcript;
        std::function<json(const CaptionCommands&)> request;
        json expected;
        std::optional<TranscriptEditorSession::Phase> phase;
    };
    const std::vector<Case> cases {
        { "while captions are recognised", Transcript::current,
            [](const auto& c) { return json { { "op", "set_text" }, { "id", c.captionID(0).string() }, { "text", "Hi" } }; },
            captionRefusal("caption_busy", "busy"), TranscriptEditorSession::Phase::recognizing },
        { "merging the last caption", Transcript::current, [](const auto& c) { return json { { "op", "merge" }, { "id", c.captionID(1).string() } }; },
            captionRefusal("caption_invalid_edit", "noNextCaption") },
        { "an unknown caption", Transcript::current, [](const auto&) { return json { { "op", "remove" }, { "id", Uuid::random().string() } }; },
            captionRefusal("caption_unknown", "unknownCaption") },
        { "no transcript", Transcript::none, [](const auto&) { return json { { "op", "show" }, { "visible", true } }; },
            captionRefusal("caption_no_transcript", "noTranscript") },
        { "another pending recognition", Transcript::pending,
            [](const auto&) { return json { { "op", "accept_pending" }, { "pendingRecognitionId", Uuid::random().string() } }; },
            captionRefusal("caption_stale", "staleCaption") },
        { "an older recognition", Transcript::current,
            [](const auto&) {
                return json { { "op", "add" }, { "text", "again" }, { "audioStart", 3 }, { "audioEnd", 4 }, { "recognitionId", Uuid::random().string() } };
            },
            captionRefusal("caption_stale", "staleCaption") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionCommands commands(testCase.transcript);
        if (testCase.phase)
            commands.editor.captions().transcriptSession().phase.set(*testCase.phase);
        const auto before = commands.fixture.projectSnapshot();
        EXPECT_EQ(commands.edit(testCase.request(commands)), testCase.expected);
        EXPECT_EQ(commands.fixture.projectSnapshot(), before);
        EXPECT_EQ(commands.fixture.undoAllFiledSteps(), 0);
    }
}

TEST(AppStateAutomationCaptions, ExportPathsAreBoundedInScalarsAndFreeOfControlsBeforeAndAfterNormalising)
{
    CaptionCommands commands;
    const auto atLimit = pathOfScalars(commands.folder / "deep", 1024);
    const auto overLimit = pathOfScalars(commands.folder / "deep", 1025);
    // "~/" and 1022 more scalars pass as sent, and run past the limit once the home folder stands for "~".
    const auto expanding = "~/" + std::string(1022, 'a');
    const std::vector<std::pair<const char*, std::string>> refused {
        { "blank", " \n\t " },
        { "a tab", (commands.home / "a\tb.srt").string() },
        { "a line feed", (commands.home / "a\nb.srt").string() },
        { "DEL", (commands.home / "a\x7f.srt").string() },
        { "1025 scalars", overLimit },
    };
    for (const auto& [name, path] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(commands.exportTo(path), editFailed(pathRefusal));
    }
    EXPECT_EQ(commands.exportTo(expanding), editFailed("normalized SRT path exceeds the path limit"));
    EXPECT_TRUE(std::filesystem::is_empty(commands.home));
    EXPECT_FALSE(std::filesystem::exists(overLimit));

    // At the limit, with a C1 control in its name, the path is written as sent.
    EXPECT_EQ(commands.exportTo(atLimit), commands.written(atLimit));
    EXPECT_EQ(readFile(atLimit), helloWorldSRT);
}

TEST(AppStateAutomationCaptions, TheWrittenPathIsTheNormalisedOne)
{
    CaptionCommands commands;
    const auto expected = (commands.home / "Talk.srt").string();
    EXPECT_EQ(commands.exportTo("~/./Subtitles/../Talk.srt"), commands.written(expected));
    EXPECT_EQ(readFile(expected), helloWorldSRT);
}

TEST(AppStateAutomationCaptions, WithoutATranscriptNothingIsWritten)
{
    for (const auto kind : { MediaKind::video, MediaKind::screenshot }) {
        SCOPED_TRACE(rawValue(kind));
        CaptionCommands commands(Transcript::none, kind);
        EXPECT_EQ(commands.exportTo((commands.home / "a.srt").string()), captionRefusal("caption_no_transcript", "noTranscript"));
        EXPECT_TRUE(std::filesystem::is_empty(commands.home));
    }
}

TEST(AppStateAutomationCaptions, AWriteOfUnknownOutcomeReportsTheNormalisedPath)
{
    CaptionCommands commands;
    std::vector<std::pair<std::string, std::string>> writes;
    const auto unconfirmed = [&](const CaptionSRTDocument& document, const std::filesystem::path& destination) {
        writes.emplace_back(destination.string(), document.text);
        throw CaptionSRTWriter::Failure(CaptionSRTWriter::Failure::Kind::writeOutcomeUnknown);
    };
    const auto normalized = (commands.home / "Talk.srt").string();
    EXPECT_EQ(commands.handlerFailure([&] { AppStateAutomation::automationExportCaptions("~/Subtitles/../Talk.srt", commands.editor, unconfirmed); }),
        (json { { "ok", false }, { "code", "outcome_unknown" }, { "error", "The subtitle write outcome could not be confirmed." },
            { "details", "Do not retry captions.export. Inspect the exact output path and recover this operationId." },
            { "projectId", commands.projectID() }, { "path", normalized } }));
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>> { { normalized, helloWorldSRT } }));
}

TEST(AppStateAutomationCaptions, APathLeasedByARunningExportFailsUnchangedAndKeepsItsFile)
{
    CaptionCommands commands;
    const auto path = commands.home / "Talk.srt";
    writeText(path, "the export's own");
    auto& registry = ExportOutputPathRegistry::shared();
    const auto lease = registry.withState([&](ExportOutputPathRegistry::State& state) { return state.acquire(Url::fileUrl(path.string())); });
    ASSERT_TRUE(lease);
    EXPECT_EQ(commands.exportTo(path.string()),
        (json { { "ok", false }, { "code", "command_failed" }, { "error", "Choose a file path that isn\u2019t an open source file, project, folder, package, or link." } }));
    registry.withState([&](ExportOutputPathRegistry::State& state) { return state.release(*lease); });
    EXPECT_EQ(readFile(path), "the export's own");
}

TEST(AppStateAutomationCaptions, PackagesTheApplicationsFoldersAndWhatIsNoFileAreRefusedAsDestinations)
{
    struct Case {
        const char* name;
        // Makes what the destination meets and gives the path sent.
        std::function<std::filesystem::path(const CaptionCommands&)> destination;
    };
    const std::vector<Case> cases {
        { "an open project's document",
            [](const auto& c) {
                writeText(c.folder / "Demo.kestrovane" / "project.json", "{}");
                return c.folder / "Demo.kestrovane" / "project.json";
            } },
        { "deep inside a package", [](const auto& c) { return c.folder / "Demo.KESTROVANE" / "media" / "a.srt"; } },
        { "a package itself", [](const auto& c) { return c.folder / "Old.Kestrovane"; } },
        { "a package reached through a link",
            [](const auto& c) {
                writeText(c.folder / "Demo.kestrovane" / "project.json", "{}");
                std::filesystem::create_directory_symlink(c.folder / "Demo.kestrovane", c.folder / "Shortcut");
                return c.folder / "Shortcut" / "project.json";
            } },
        { "the support folder", [](const auto&) { return Paths::supportDirectory() / "automation.json"; } },
        { "the support folder itself", [](const auto&) { return Paths::supportDirectory(); } },
        { "the development channel's support folder", [](const auto&) { return Paths::supportDirectory(true) / "a.srt"; } },
        { "the settings folder",
            [](const auto&) {
                writeText(Paths::configDirectory() / "standard.json", "{}");
                return Paths::configDirectory() / "standard.json";
            } },
        { "the settings folder reached through a link",
            [](const auto& c) {
                std::filesystem::create_directories(Paths::configDirectory());
                std::filesystem::create_directory_symlink(Paths::configDirectory(), c.home / "Settings");
                return c.home / "Settings" / "standard.json";
            } },
        { "a folder",
            [](const auto& c) {
                std::filesystem::create_directories(c.home / "Subtitles");
                return c.home / "Subtitles";
            } },
        { "a link to a file",
            [](const auto& c) {
                writeText(c.home / "real.srt", "kept");
                std::filesystem::create_symlink(c.home / "real.srt", c.home / "link.srt");
                return c.home / "link.srt";
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionCommands commands;
        const auto path = testCase.destination(commands);
        const auto kept = std::filesystem::exists(path) && std::filesystem::is_regular_file(path) ? std::optional(readFile(path)) : std::nullopt;
        const auto type = std::filesystem::symlink_status(path).type();
        EXPECT_EQ(commands.exportTo(path.string()), editFailed(destinationRefusal));
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
        if (kept) {
            EXPECT_EQ(readFile(path), *kept);
        }
    }
}

TEST(AppStateAutomationCaptions, AnOrdinaryFileIsReplacedWholeByANewOne)
{
    CaptionCommands commands;
    const auto path = commands.home / "Talk.srt";
    writeText(path, "an older subtitle file that is longer than the new one ... ... ... ... ... ... ... ... ... ... ... ...");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(commands.exportTo(path.string()), commands.written(path.string()));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(readFile(path), helloWorldSRT);
    // A new file renamed over the old one, and no temporary file left beside it.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(commands.home), std::filesystem::directory_iterator()), 1);
}

TEST(AppStateAutomationCaptions, AnUnfinishedEditThatWillNotCommitFailsBeforeAnythingIsWritten)
{
    CaptionCommands commands;
    const auto path = commands.home / "Talk.srt";
    commands.editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
    EXPECT_EQ(commands.exportTo(path.string()), (json { { "ok", false }, { "code", "command_failed" }, { "error", "Finish the current edit, then try again." } }));
    EXPECT_FALSE(std::filesystem::exists(path));

    commands.editor.annotations().setActiveVideoAnnotationTimingEditID(std::nullopt);
    EXPECT_EQ(commands.exportTo(path.string()), commands.written(path.string()));
}

TEST(AppStateAutomationCaptions, TimingsThatCannotBeMappedFailTheExportAndThePage)
{
    CaptionCommands commands(Transcript::current, MediaKind::video, [](Project& project) { project.clips.push_back(project.clips.front()); });
    const auto path = commands.home / "Talk.srt";
    const auto clipID = commands.editor.project->clips.front().id.string();
    EXPECT_EQ(commands.exportTo(path.string()),
        (json { { "ok", false }, { "code", "command_failed" }, { "error", "The captions could not be placed on the timeline: duplicateClip (" + clipID + ")." } }));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(commands.page(), (json { { "ok", false }, { "code", "caption_timing_unmappable" }, { "error", "caption timing cannot be mapped to this edit" } }));
}

TEST(AppStateAutomationCaptions, APageOfAVideoWithoutATranscriptIsEmptyAndAScreenshotIsRefused)
{
    CaptionCommands video(Transcript::none);
    EXPECT_EQ(video.page({ { "offset", 3 }, { "limit", 7 } }),
        (json { { "ok", true }, { "projectId", video.projectID() }, { "recognitionId", nullptr }, { "pendingRecognitionId", nullptr },
            { "pendingRecognition", false }, { "offset", 3 }, { "limit", 7 }, { "total", 0 }, { "nextOffset", nullptr }, { "captions", json::array() } }));

    CaptionCommands screenshot(Transcript::current, MediaKind::screenshot);
    EXPECT_EQ(screenshot.page(), editFailed("project.captions requires a video project"));
}

TEST(AppStateAutomationCaptions, APageReadsTheTranscriptOnTheEditedTimelineAndTheReadBacksFailuresPass)
{
    CaptionCommands commands(Transcript::pending);
    const auto& clip = commands.editor.project->clips.front();
    EXPECT_EQ(commands.page({ { "offset", 1 }, { "limit", 1 } }),
        (json { { "ok", true }, { "projectId", commands.projectID() }, { "recognitionId", commands.transcript().recognition().id().string() },
            { "pendingRecognitionId", commands.pendingID() }, { "pendingRecognition", true }, { "offset", 1 }, { "limit", 1 }, { "total", 2 },
            { "nextOffset", nullptr },
            { "captions",
                { { { "id", commands.captionID(1).string() }, { "text", "world" }, { "audioStart", 1.0 }, { "audioEnd", 2.0 },
                    { "occurrences",
                        { { { "clipId", clip.id.string() }, { "audioStart", 1.0 }, { "audioEnd", 2.0 }, { "sourceStart", 1.0 }, { "sourceEnd", 2.0 },
                            { "timelineStart", 1.0 }, { "timelineEnd", 2.0 } } } } } } } }));

    const auto kind = failureKind<AutomationCaptionReadback::Failure>([&] {
        answerOf<AutomationCaptionReadback::Page>([&](auto completion) { commands.state.automationCaptionPage(0, 501, std::move(completion)); },
            [&] { commands.fixture.surroundings.executor.runUntilIdle(); });
    });
    EXPECT_EQ(kind, AutomationCaptionReadback::Failure::Kind::invalidPagination);
}

}
