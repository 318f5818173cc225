#include "app/ui/editor/inspector/InspectorStylePresetPicker.h"
#include "app/ui/editor/inspector/StylePresetMenuState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::StylePresetMenuStateTests {

namespace Background = CanvasPolishBackground;

UserStylePreset preset(const char* name, RGBAColor colour = { 0.2, 0.4, 0.6, 1 })
{
    UserStylePreset made { Uuid::random(), name, {}, 0, 0 };
    made.snapshot.look.canvasBackgroundMode = CanvasBackgroundMode::solid;
    made.snapshot.look.canvasBackground = colour;
    return made;
}

StylePresetMenuOption builtIn(CanvasPolishPreset look) { return { StylePresetSelection::BuiltIn { look } }; }
StylePresetMenuOption saved(const UserStylePreset& preset) { return { StylePresetSelection::Saved { preset.id } }; }

TEST(StylePresetMenuState, ALateExitOfALineLeftEarlierKeepsTheLineEnteredSince)
{
    const auto first = preset("First");
    const struct {
        const char* name;
        std::vector<std::pair<StylePresetMenuOption, bool>> events;
        std::optional<StylePresetMenuOption> hovered;
    } cases[] = {
        { "enter", { { builtIn(CanvasPolishPreset::clean), true } }, builtIn(CanvasPolishPreset::clean) },
        { "enter and leave", { { builtIn(CanvasPolishPreset::clean), true }, { builtIn(CanvasPolishPreset::clean), false } }, std::nullopt },
        { "the next row's entry before the first's exit",
            { { builtIn(CanvasPolishPreset::clean), true }, { saved(first), true }, { builtIn(CanvasPolishPreset::clean), false } }, saved(first) },
        { "into the save row", { { saved(first), true }, { StylePresetMenuOption { StylePresetMenuOption::SaveCurrent {} }, true }, { saved(first), false } },
            StylePresetMenuOption { StylePresetMenuOption::SaveCurrent {} } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        StylePresetMenuState state;
        for (const auto& [option, over] : entry.events)
            state.updateHover(option, over);
        EXPECT_EQ(state.hoveredOption, entry.hovered);
    }
}

TEST(StylePresetMenuState, ACommitTrimsTheDraftAndAnEmptyOneChangesNothing)
{
    const auto style = preset("Style 1");
    const struct {
        const char* name;
        std::string draft;
        std::optional<std::string> renamedTo;
    } cases[] = {
        { "a plain name", "Launch", "Launch" },
        { "spaces and line breaks around it", " \t Launch deck\n\r\n ", "Launch deck" },
        { "inner white space stays", "A  B", "A  B" },
        { "empty", "", std::nullopt },
        { "only white space and line breaks", " \t\n \u2028", std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        StylePresetMenuState state;
        state.beginRename(style);
        EXPECT_EQ(state.renameDraftName, "Style 1") << "the draft starts at the current name";
        state.renameDraftName = entry.draft;
        EXPECT_EQ(state.commitRename(), entry.renamedTo);
        if (entry.renamedTo) {
            EXPECT_FALSE(state.renamingPresetID);
            EXPECT_EQ(state.renameDraftName, "");
        } else {
            EXPECT_EQ(state.renamingPresetID, style.id) << "the rename row stays";
            EXPECT_EQ(state.renameDraftName, entry.draft) << "with the draft as typed";
        }
    }
}

// One actions menu or one rename at a time, as the operations leave them.
TEST(StylePresetMenuState, RenameAndActionsNeverOverlap)
{
    const auto first = preset("First");
    const auto second = preset("Second");
    using Step = std::function<void(StylePresetMenuState&)>;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::optional<Uuid> actions;
        std::optional<Uuid> renaming;
        std::string draft;
    } cases[] = {
        { "actions open", { [&](auto& state) { state.toggleActions(first); } }, first.id, std::nullopt, "" },
        { "the same actions again close", { [&](auto& state) { state.toggleActions(first); }, [&](auto& state) { state.toggleActions(first); } },
            std::nullopt, std::nullopt, "" },
        { "another's actions replace them", { [&](auto& state) { state.toggleActions(first); }, [&](auto& state) { state.toggleActions(second); } },
            second.id, std::nullopt, "" },
        { "a rename closes the actions", { [&](auto& state) { state.toggleActions(first); }, [&](auto& state) { state.beginRename(first); } },
            std::nullopt, first.id, "First" },
        { "actions during a rename end it and empty the draft",
            { [&](auto& state) { state.beginRename(first); }, [&](auto& state) { state.renameDraftName = "typed"; },
                [&](auto& state) { state.toggleActions(second); } },
            second.id, std::nullopt, "" },
        { "a rename of another replaces the rename", { [&](auto& state) { state.beginRename(first); }, [&](auto& state) { state.beginRename(second); } },
            std::nullopt, second.id, "Second" },
        { "cancel", { [&](auto& state) { state.beginRename(first); }, [&](auto& state) { state.cancelRename(); } }, std::nullopt, std::nullopt, "" },
        { "dismissing the actions", { [&](auto& state) { state.toggleActions(first); }, [&](auto& state) { state.dismissActions(); } }, std::nullopt,
            std::nullopt, "" },
        { "deleting the renamed style ends the rename", { [&](auto& state) { state.beginRename(first); }, [&](auto& state) { state.deleteSavedPreset(first); } },
            std::nullopt, std::nullopt, "" },
        { "deleting another keeps the rename", { [&](auto& state) { state.beginRename(first); }, [&](auto& state) { state.deleteSavedPreset(second); } },
            std::nullopt, first.id, "First" },
        { "deleting closes the actions", { [&](auto& state) { state.toggleActions(first); }, [&](auto& state) { state.deleteSavedPreset(first); } },
            std::nullopt, std::nullopt, "" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        StylePresetMenuState state;
        for (const auto& step : entry.steps)
            step(state);
        EXPECT_EQ(state.actionMenuPresetID, entry.actions);
        EXPECT_EQ(state.renamingPresetID, entry.renaming);
        EXPECT_EQ(state.renameDraftName, entry.draft);
    }
}

TEST(StylePresetMenuState, TheListHasNoFixedHeightUntilMeasuredThenItsContentsUpTo340)
{
    const struct {
        double content;
        std::optional<double> height;
    } cases[] = { { 0, std::nullopt }, { 120, 120 }, { 340, 340 }, { 341, 340 }, { 2000, 340 } };
    for (const auto& entry : cases) {
        StylePresetMenuState state;
        state.listContentHeight = entry.content;
        EXPECT_EQ(state.listHeight(), entry.height) << entry.content;
    }
}

TEST(InspectorStylePresetPickerShown, TheActiveStylesNameAndThumbnail)
{
    const auto kept = preset("Launch <b>deck</b>", { 1, 0, 0, 1 });
    StylePresetSnapshot current;
    current.look.canvasBackgroundMode = CanvasBackgroundMode::solid;
    current.look.canvasBackground = { 0, 1, 0, 1 };
    const BuiltInStyleThumbnail thumbnails = [](CanvasPolishPreset look) {
        return CanvasPolishThumbnail { Background::Solid { { look == CanvasPolishPreset::docs ? 0.5 : 0.0, 0, 1, 1 } } };
    };
    const struct {
        const char* name;
        std::optional<StylePresetSelection> selection;
        std::string label;
        RGBAColor thumbnailColour;
    } cases[] = {
        { "none", std::nullopt, "Custom", { 0, 1, 0, 1 } },
        { "a built-in look", StylePresetSelection::builtIn(CanvasPolishPreset::docs), displayName(CanvasPolishPreset::docs), { 0.5, 0, 1, 1 } },
        { "a saved style, its name unchanged", StylePresetSelection::saved(kept.id), "Launch <b>deck</b>", { 1, 0, 0, 1 } },
        { "a saved style that is gone", StylePresetSelection::saved(Uuid::random()), "Custom", { 0, 1, 0, 1 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto shown = InspectorStylePresetPicker::shown(entry.selection, { kept }, current, thumbnails);
        EXPECT_EQ(shown.label, entry.label);
        const auto* solid = std::get_if<Background::Solid>(&shown.thumbnail.background);
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->color, entry.thumbnailColour);
    }
}

}
