#include "app/automation/tests/AppStateAutomationEditingFixture.h"

#include "app/editor/look/EditorLook.h"
#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/presets/UserStylePreset.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationStyleEditsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr MediaKind bothKinds[] = { MediaKind::video, MediaKind::screenshot };
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

const char* kindName(MediaKind kind) { return kind == MediaKind::video ? "video" : "screenshot"; }

// A content-filling canvas with nothing around the content, so that every automatic padding shows.
void unpadded(Project& project)
{
    project.look.canvasScale = 1;
    project.look.contentShadowEnabled = false;
    project.look.contentShadowOpacity = 0;
    project.look.contentShadowRadius = 0;
    project.look.contentShadowOffsetY = 0;
    project.look.contentBorderEnabled = false;
    project.look.deviceFrameStyle = DeviceFrameStyle::none;
}

// A saved style recognisable by its corner radius.
UserStylePreset savedStyle(const char* id, std::string name, double cornerRadius)
{
    UserStylePreset preset;
    preset.id = *Uuid::fromString(id);
    preset.name = std::move(name);
    preset.snapshot.look = ProjectLook::plain();
    preset.snapshot.look.canvasBackground = { 0.2, 0.4, 0.6, 1 };
    preset.snapshot.look.contentCornerRadius = cornerRadius;
    return preset;
}

void saveStyles(AutomationEditingFixture& fixture, const std::vector<UserStylePreset>& presets)
{
    ASSERT_TRUE(UserStylePresetStore::save(presets, *fixture.surroundings.preferences.defaults));
}

AutomationProjectInfo applyStyle(AutomationEditingFixture& fixture, const std::string& preset)
{
    return awaitHandler<AutomationProjectInfo>(fixture, [&](auto done) { fixture.state->automationApplyStyle(preset, std::move(done)); });
}

AutomationProjectInfo setBackground(AutomationEditingFixture& fixture, std::optional<std::string> color, std::optional<double> mesh = std::nullopt,
    std::optional<double> gradient = std::nullopt)
{
    return awaitHandler<AutomationProjectInfo>(
        fixture, [&](auto done) { fixture.state->automationSetBackground(color, mesh, gradient, std::move(done)); });
}

AutomationProjectInfo setBorder(AutomationEditingFixture& fixture, const std::string& preset)
{
    return awaitHandler<AutomationProjectInfo>(fixture, [&](auto done) { fixture.state->automationSetBorder(preset, std::move(done)); });
}

struct LookRequest {
    std::optional<double> padding;
    std::optional<bool> shadow;
    std::optional<double> shadowOpacity;
    std::optional<double> shadowRadius;
    std::optional<double> shadowOffsetY;
    std::optional<double> cornerRadius;
};

AutomationProjectInfo setLook(AutomationEditingFixture& fixture, const LookRequest& look)
{
    return awaitHandler<AutomationProjectInfo>(fixture, [&](auto done) {
        fixture.state->automationSetLook(look.padding, look.shadow, look.shadowOpacity, look.shadowRadius, look.shadowOffsetY, look.cornerRadius,
            std::move(done));
    });
}

// A refused request leaves the project and its history as they were.
void expectRefusal(AutomationEditingFixture& fixture, const std::function<void()>& call, const std::string& message)
{
    const ProjectLook before = fixture.editor->project->look;
    const bool couldUndo = fixture.editor->canUndo();
    EXPECT_EQ(editFailure(call), message);
    EXPECT_EQ(fixture.editor->project->look, before);
    EXPECT_EQ(fixture.editor->canUndo(), couldUndo);
}

// The change was one entry: one undo brings the look back and leaves nothing more to undo.
void expectOneUndoEntry(AutomationEditingFixture& fixture, const ProjectLook& before)
{
    ASSERT_TRUE(fixture.editor->performUndo());
    EXPECT_EQ(fixture.editor->project->look, before);
    EXPECT_FALSE(fixture.editor->canUndo());
}

CanvasMeshGradient mesh(RGBAColor light, RGBAColor dark)
{
    CanvasMeshGradient gradient;
    gradient.nodes = { { 0.2, 0.3, light, 1 }, { 0.8, 0.7, dark, 1 } };
    gradient.baseColor = dark;
    gradient.softness = 0.5;
    return gradient;
}

}

TEST(AppStateAutomationStyleEdits, ABuiltInIdInAnyCaseWinsOverASavedStyleOfThatName)
{
    for (const MediaKind kind : bothKinds) {
        SCOPED_TRACE(kindName(kind));
        AutomationEditingFixture fixture({ .mediaKind = kind, .prepare = unpadded });
        saveStyles(fixture, { savedStyle("5A000000-0000-4000-8000-000000000001", "clean", 33) });
        const ProjectLook before = fixture.editor->project->look;
        const auto reply = applyStyle(fixture, "  CLEAN\n");
        EXPECT_EQ(fixture.editor->look().matchingBuiltInPolishPreset(), CanvasPolishPreset::clean);
        EXPECT_EQ(reply.style.polishPreset, "clean");
        EXPECT_NE(fixture.editor->project->look.contentCornerRadius, 33);
        expectOneUndoEntry(fixture, before);
    }
}

TEST(AppStateAutomationStyleEdits, ASavedStyleIsChosenByUUIDThenExactNameThenNameWithoutCase)
{
    const char* launchID = "5A000000-0000-4000-8000-00000000000A";
    const std::vector<UserStylePreset> saved = {
        savedStyle("5A000000-0000-4000-8000-0000000000B1", "Launch Day", 11),
        savedStyle("5A000000-0000-4000-8000-0000000000B2", "launch day", 12),
        // Named with another style's UUID text, and listed before it.
        savedStyle("5A000000-0000-4000-8000-0000000000B3", "5a000000-0000-4000-8000-00000000000a", 13),
        savedStyle(launchID, "Keynote", 14),
    };
    struct Case {
        const char* name;
        std::string preset;
        double cornerRadius;
    };
    const std::vector<Case> cases = {
        { "by UUID, written in lower case", "5a000000-0000-4000-8000-00000000000a", 14 },
        { "by exact name, though an earlier one matches without case", "launch day", 12 },
        { "by name without case: the first that matches", "LAUNCH DAY", 11 },
        { "by name with blanks around it", " Keynote ", 14 },
    };
    for (const MediaKind kind : bothKinds) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + testCase.name);
            AutomationEditingFixture fixture({ .mediaKind = kind, .prepare = unpadded });
            saveStyles(fixture, saved);
            const ProjectLook before = fixture.editor->project->look;
            const auto reply = applyStyle(fixture, testCase.preset);
            EXPECT_EQ(fixture.editor->project->look.contentCornerRadius, testCase.cornerRadius);
            EXPECT_EQ(reply.style.cornerRadius, testCase.cornerRadius);
            expectOneUndoEntry(fixture, before);
        }
    }
}

TEST(AppStateAutomationStyleEdits, SavedStylesAreReadAfreshForEveryRequest)
{
    AutomationEditingFixture fixture({ .mediaKind = MediaKind::screenshot, .prepare = unpadded });
    saveStyles(fixture, { savedStyle("5A000000-0000-4000-8000-0000000000C1", "First", 21) });
    applyStyle(fixture, "First");
    EXPECT_EQ(fixture.editor->project->look.contentCornerRadius, 21);
    saveStyles(fixture, { savedStyle("5A000000-0000-4000-8000-0000000000C2", "Second", 22) });
    applyStyle(fixture, "second");
    EXPECT_EQ(fixture.editor->project->look.contentCornerRadius, 22);
    EXPECT_EQ(editFailure([&] { applyStyle(fixture, "First"); }).rfind("unknown style preset: First", 0), 0u);
}

TEST(AppStateAutomationStyleEdits, AnUnknownOrEmptyStyleIsRefusedBeforeAnyChange)
{
    const std::string builtIns = "(built-in ids: original, clean, soft, focus, docs, launch; ";
    struct Case {
        const char* name;
        std::vector<UserStylePreset> saved;
        std::string preset;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "no saved styles", {}, " glossy ", "unknown style preset: glossy " + builtIns + "this computer has no saved styles)" },
        { "two saved styles", { savedStyle("5a000000-0000-4000-8000-0000000000d1", "Docs \"dark\"", 1), savedStyle("5A000000-0000-4000-8000-0000000000D2", "Ocean", 2) },
            "cleaner",
            "unknown style preset: cleaner " + builtIns
                + "saved styles: 5A000000-0000-4000-8000-0000000000D1 (\"Docs \"dark\"\"), 5A000000-0000-4000-8000-0000000000D2 (\"Ocean\"))" },
        { "a UUID no saved style has", { savedStyle("5A000000-0000-4000-8000-0000000000D3", "Mono", 3) }, "5A000000-0000-4000-8000-0000000000D4",
            "unknown style preset: 5A000000-0000-4000-8000-0000000000D4 " + builtIns + "saved styles: 5A000000-0000-4000-8000-0000000000D3 (\"Mono\"))" },
        { "blank", {}, " \n\t", "\"preset\" must not be empty" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .mediaKind = MediaKind::video, .prepare = unpadded });
        saveStyles(fixture, testCase.saved);
        expectRefusal(fixture, [&] { applyStyle(fixture, testCase.preset); }, testCase.message);
    }
}

TEST(AppStateAutomationStyleEdits, BackgroundRequestsAreRefusedBeforeAnyChange)
{
    const std::string wholeIndex = " must be a whole index, 0 or greater: ";
    const std::string notYet = " yet: they are sampled from the media a moment after the editor opens, so re-read style.options, or send a \"color\" instead";
    struct Case {
        const char* name;
        std::optional<std::string> color;
        std::optional<double> mesh;
        std::optional<double> gradient;
        bool sampled;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "nothing", std::nullopt, std::nullopt, std::nullopt, true,
            "edit.background needs one of \"color\" (a #RRGGBB hex), \"mesh\" or \"gradient\" (an index into the recommended backgrounds style.options reports)" },
        { "a malformed colour and a mesh: the count comes first", "#nothex", 0.0, std::nullopt, true,
            "edit.background accepts at most one of \"color\", \"mesh\" or \"gradient\"" },
        { "mesh and gradient", std::nullopt, 0.0, 0.0, true, "edit.background accepts at most one of \"color\", \"mesh\" or \"gradient\"" },
        { "a malformed colour", "#12345", std::nullopt, std::nullopt, true,
            "\"color\" is not a hex color: #12345 (expected #RRGGBB, or #RRGGBBAA to make the background translucent)" },
        { "a fractional mesh", std::nullopt, 1.5, std::nullopt, true, "\"mesh\"" + wholeIndex + "1.5" },
        { "a negative gradient", std::nullopt, std::nullopt, -1.0, true, "\"gradient\"" + wholeIndex + "-1.0" },
        { "an infinite mesh", std::nullopt, infinity, std::nullopt, true, "\"mesh\"" + wholeIndex + "inf" },
        { "a mesh that is no number", std::nullopt, notANumber, std::nullopt, true, "\"mesh\"" + wholeIndex + "nan" },
        { "a fractional index before sampling", std::nullopt, 0.5, std::nullopt, false, "\"mesh\"" + wholeIndex + "0.5" },
        { "a gradient before sampling", std::nullopt, std::nullopt, 0.0, false, "this project has no recommended gradient backgrounds" + notYet },
        { "a mesh before sampling", std::nullopt, 0.0, std::nullopt, false, "this project has no recommended mesh backgrounds" + notYet },
        { "a mesh past the list", std::nullopt, 5.0, std::nullopt, true, "\"mesh\" 5.0 is out of range: this project has 3 (indices 0...2)" },
        { "a gradient just past the list", std::nullopt, std::nullopt, 2.0, true, "\"gradient\" 2.0 is out of range: this project has 2 (indices 0...1)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .mediaKind = MediaKind::video, .prepare = unpadded });
        if (testCase.sampled) {
            fixture.editor->look().recommendedMeshGradients().set({ mesh({ 1, 1, 1, 1 }, { 0, 0, 0, 1 }), mesh({ 1, 0, 0, 1 }, { 0, 0, 1, 1 }),
                mesh({ 0, 1, 0, 1 }, { 0, 0, 0, 1 }) });
            fixture.editor->look().recommendedGradients().set({ { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } }, { { 0, 1, 0, 1 }, { 1, 1, 1, 1 } } });
        }
        expectRefusal(fixture, [&] { setBackground(fixture, testCase.color, testCase.mesh, testCase.gradient); }, testCase.message);
    }
}

TEST(AppStateAutomationStyleEdits, ABackgroundIsAColourOrARecommendationAsItIsAtTheRequest)
{
    const auto darkMesh = mesh({ 1, 1, 1, 1 }, { 0, 0, 0, 1 });
    const auto warmMesh = mesh({ 1, 0.5, 0, 1 }, { 0.5, 0, 0, 1 });
    const std::vector<RGBAColor> coolGradient { { 0, 0, 1, 1 }, { 0, 1, 1, 1 } };
    for (const MediaKind kind : bothKinds) {
        SCOPED_TRACE(kindName(kind));
        AutomationEditingFixture fixture({ .mediaKind = kind, .prepare = unpadded });
        EditorViewModel& editor = *fixture.editor;
        editor.look().recommendedMeshGradients().set({ darkMesh, warmMesh });
        editor.look().recommendedGradients().set({ { { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }, coolGradient });

        ProjectLook before = editor.project->look;
        auto reply = setBackground(fixture, " #00000000 ");
        EXPECT_EQ(editor.project->look.canvasBackgroundMode, CanvasBackgroundMode::solid);
        EXPECT_EQ(editor.project->look.canvasBackground, (RGBAColor { 0, 0, 0, 0 }));
        EXPECT_EQ(reply.style.background.mode, "solid");
        EXPECT_EQ(reply.style.background.color, "#00000000");
        // The first background of a content-filling canvas also pads it, in the same entry.
        EXPECT_EQ(editor.project->look.canvasScale, 0.92);
        expectOneUndoEntry(fixture, before);

        before = editor.project->look;
        // Negative zero names the first element.
        reply = setBackground(fixture, std::nullopt, -0.0);
        EXPECT_EQ(editor.project->look.canvasMeshGradient, darkMesh);
        EXPECT_EQ(reply.style.background.mode, "mesh");
        EXPECT_EQ(reply.style.background.meshColors, (std::vector<std::string> { "#FFFFFF", "#000000" }));

        editor.look().recommendedMeshGradients().set({ warmMesh });
        setBackground(fixture, std::nullopt, 0.0);
        EXPECT_EQ(editor.project->look.canvasMeshGradient, warmMesh);

        reply = setBackground(fixture, std::nullopt, std::nullopt, 1.0);
        EXPECT_EQ(editor.project->look.canvasBackgroundMode, CanvasBackgroundMode::gradient);
        EXPECT_EQ(reply.style.background.gradientColors, (std::vector<std::string> { "#0000FF", "#00FFFF" }));
    }
}

TEST(AppStateAutomationStyleEdits, TheBackgroundRevealPadsOnceAndNeverAfterAPaddingChange)
{
    AutomationEditingFixture fixture({ .mediaKind = MediaKind::video, .prepare = unpadded });
    setBackground(fixture, "#FF0000");
    EXPECT_EQ(fixture.editor->project->look.canvasScale, 0.92);
    setLook(fixture, { .padding = 0 });
    EXPECT_EQ(fixture.editor->project->look.canvasScale, 1);
    setBackground(fixture, "#00FF00");
    EXPECT_EQ(fixture.editor->project->look.canvasScale, 1);

    AutomationEditingFixture paddedFirst({ .mediaKind = MediaKind::screenshot, .prepare = unpadded });
    setLook(paddedFirst, { .padding = 0 });
    const auto reply = setBackground(paddedFirst, "1e90ff80");
    EXPECT_EQ(paddedFirst.editor->project->look.canvasScale, 1);
    EXPECT_EQ(reply.style.background.color, "#1E90FF80");
}

TEST(AppStateAutomationStyleEdits, BorderPresetsAreNamedInAnyCase)
{
    struct Case {
        const char* preset;
        BorderPreset expected;
    };
    const Case cases[] = {
        { "hairline", BorderPreset::hairline },
        { " BOLD ", BorderPreset::bold },
        { "Matte", BorderPreset::matte },
        { "fInE", BorderPreset::fine },
    };
    for (const MediaKind kind : bothKinds) {
        for (const auto& [preset, expected] : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + preset);
            AutomationEditingFixture fixture({ .mediaKind = kind, .prepare = unpadded });
            const ProjectLook before = fixture.editor->project->look;
            const auto reply = setBorder(fixture, preset);
            EXPECT_EQ(*fixture.editor->look().borderPreset(), expected);
            EXPECT_EQ(reply.style.border, rawValue(expected));
            expectOneUndoEntry(fixture, before);
        }
    }
    AutomationEditingFixture fixture({ .mediaKind = MediaKind::video, .prepare = unpadded });
    setBorder(fixture, "bold");
    const auto reply = setBorder(fixture, "NONE");
    EXPECT_FALSE(fixture.editor->project->look.contentBorderEnabled);
    EXPECT_EQ(reply.style.border, "None");
    expectRefusal(fixture, [&] { setBorder(fixture, " thin "); }, "unknown border preset: thin (expected one of: None, Hairline, Fine, Matte, Bold)");
    expectRefusal(fixture, [&] { setBorder(fixture, ""); }, "\"preset\" must not be empty");
}

TEST(AppStateAutomationStyleEdits, LookRequestsAreRefusedBeforeAnyChange)
{
    struct Case {
        const char* name;
        LookRequest request;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "nothing", {},
            "edit.look needs at least one of \"padding\", \"shadow\", \"shadowOpacity\", \"shadowRadius\", \"shadowOffsetY\" or \"cornerRadius\"" },
        { "padding is looked at first", { .padding = notANumber, .cornerRadius = infinity }, "\"padding\" is not a finite number: nan" },
        { "then the opacity", { .shadowOpacity = -infinity, .shadowRadius = notANumber }, "\"shadowOpacity\" is not a finite number: -inf" },
        { "then the radius", { .shadowRadius = infinity, .shadowOffsetY = notANumber }, "\"shadowRadius\" is not a finite number: inf" },
        { "then the offset", { .shadowOffsetY = notANumber, .cornerRadius = notANumber }, "\"shadowOffsetY\" is not a finite number: nan" },
        { "the corner radius last", { .shadow = true, .cornerRadius = infinity }, "\"cornerRadius\" is not a finite number: inf" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .mediaKind = MediaKind::screenshot, .prepare = unpadded });
        expectRefusal(fixture, [&] { setLook(fixture, testCase.request); }, testCase.message);
    }
}

TEST(AppStateAutomationStyleEdits, LookValuesFollowTheEditorsNeighbourRulesAndExplicitValuesWin)
{
    struct Expected {
        bool enabled;
        double radius;
        double offsetY;
        // None where a visible shadow pads the canvas to the room its decoration needs, at most 0.92.
        std::optional<double> canvasScale;
    };
    struct Case {
        const char* name;
        LookRequest request;
        Expected expected;
    };
    const std::vector<Case> cases = {
        { "an opacity alone switches the shadow on and gives it a radius, offset and padding", { .shadowOpacity = 0.4 }, { true, 18, 10, std::nullopt } },
        { "the switch off in the same request wins", { .shadow = false, .shadowOpacity = 0.4 }, { false, 18, 10, std::nullopt } },
        { "an explicit radius and offset win", { .shadowOpacity = 0.4, .shadowRadius = 5, .shadowOffsetY = -3 }, { true, 5, -3, std::nullopt } },
        { "an explicit padding wins over the automatic one", { .padding = 0.2, .shadowOpacity = 0.4 }, { true, 18, 10, 0.8 } },
        { "an opacity of 0 switches the shadow off", { .shadowOpacity = 0 }, { false, 0, 0, 1 } },
        { "padding beyond the most is stored as the smallest scale", { .padding = 0.8 }, { false, 0, 0, 0.5 } },
        { "negative padding is stored as the whole canvas", { .padding = -1 }, { false, 0, 0, 1 } },
        { "values beyond the editor's ranges are clamped", { .shadow = true, .shadowOpacity = 2, .shadowRadius = 500, .shadowOffsetY = -90, .cornerRadius = 900 },
            { true, 60, -40, std::nullopt } },
    };
    for (const MediaKind kind : bothKinds) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + testCase.name);
            AutomationEditingFixture fixture({ .mediaKind = kind, .prepare = unpadded });
            const ProjectLook before = fixture.editor->project->look;
            const auto reply = setLook(fixture, testCase.request);
            const ProjectLook& look = fixture.editor->project->look;
            EXPECT_EQ(look.contentShadowEnabled, testCase.expected.enabled);
            EXPECT_EQ(look.contentShadowRadius, testCase.expected.radius);
            EXPECT_EQ(look.contentShadowOffsetY, testCase.expected.offsetY);
            if (testCase.expected.canvasScale)
                EXPECT_DOUBLE_EQ(look.canvasScale, *testCase.expected.canvasScale);
            else {
                EXPECT_LE(look.canvasScale, 0.92);
                EXPECT_GE(look.canvasScale, 0.5);
            }
            // The reply reports what the editor stored.
            EXPECT_EQ(reply.style.shadowEnabled, look.contentShadowEnabled);
            EXPECT_EQ(reply.style.shadowRadius, look.contentShadowRadius);
            EXPECT_EQ(reply.style.shadowOffsetY, look.contentShadowOffsetY);
            EXPECT_EQ(reply.style.canvasScale, look.canvasScale);
            EXPECT_DOUBLE_EQ(reply.style.padding, 1 - look.canvasScale);
            EXPECT_EQ(reply.style.cornerRadius, look.contentCornerRadius);
            if (testCase.request.cornerRadius) {
                EXPECT_EQ(look.contentCornerRadius, 200);
                EXPECT_EQ(look.contentShadowOpacity, 1);
                EXPECT_EQ(reply.style.shadowOpacity, 1);
            }
            if (look != before)
                expectOneUndoEntry(fixture, before);
        }
    }
}

}
