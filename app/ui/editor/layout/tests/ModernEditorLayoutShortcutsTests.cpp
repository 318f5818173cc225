#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/layout/ModernEditorLayout.h"
#include "app/ui/editor/layout/tests/EditorLayoutTestSupport.h"

#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "tests/support/NonFiniteNumbers.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrovane::modernEditorLayoutShortcutsTests {

using namespace kestrovane::test;

using ShortcutsTest = EditorLayoutTest;

// Modifiers as the editor reads them: Ctrl is command, Alt option, Super control.
enum Held : unsigned { none = 0, shift = 1, ctrl = 2, alt = 4, super = 8 };

// A key by its position and its symbol.
struct Key {
    std::optional<std::uint32_t> code;
    const char* characters;
};
const Key space { 49, " " };
const Key escape { 53, "" };
const Key keyS { 1, "s" };
const Key keyZ { 6, "z" };
const Key keyA { 0, "a" };
const Key equals { 24, "=" };
const Key minus { 27, "-" };
const Key zero { 29, "0" };
const Key keyWithoutSymbol { 122, "" };
const Key unknownPosition { std::nullopt, "" };

EditorKeyEvent press(const QWidget* window, Key key, unsigned held = none, bool repeat = false, Qt::MouseButtons buttons = Qt::NoButton)
{
    return { { key.code, (held & ctrl) != 0, (held & alt) != 0, (held & super) != 0, (held & shift) != 0, repeat }, key.characters, 1000,
        window, buttons };
}

// What the editor shows that the shortcuts may change.
struct EditorState {
    bool playing = false;
    bool splitMode = false;
    double zoom = 0;
    std::size_t zoomSpans = 0;
    bool zoomSpanSelected = false;
    bool annotationMode = false;
    bool clipSelected = false;
    bool captionSelected = false;

    static EditorState of(ModernEditorLayout& layout, EditorViewModel& editor)
    {
        return { *editor.playback().isPlaying(), *editor.timeline().isSplitModeEnabled(), layout.timelineZoomScale(),
            editor.project->zoomSpans.size(), editor.zoom().selectedZoomSpanId()->has_value(), editor.annotations().isVideoAnnotationModeActive(),
            editor.timeline().selectedClipId()->has_value(), editor.captions().transcriptSession().selectedCaptionID->has_value() };
    }
};

// The changes from one state to the next, named; empty when nothing changed.
std::string changes(const EditorState& before, const EditorState& after)
{
    std::ostringstream named;
    const auto name = [&](bool changed, const std::string& what) {
        if (changed)
            named << (named.tellp() > 0 ? ", " : "") << what;
    };
    name(before.playing != after.playing, after.playing ? "plays" : "pauses");
    name(before.splitMode != after.splitMode, after.splitMode ? "split mode on" : "split mode off");
    std::ostringstream zoom;
    zoom << "zoom " << after.zoom;
    name(before.zoom != after.zoom, zoom.str());
    name(before.zoomSpans != after.zoomSpans, "span added");
    name(before.zoomSpanSelected != after.zoomSpanSelected, after.zoomSpanSelected ? "span selected" : "span deselected");
    name(before.annotationMode != after.annotationMode, after.annotationMode ? "annotating" : "annotating ends");
    name(before.clipSelected != after.clipSelected, after.clipSelected ? "clip selected" : "clip deselected");
    name(before.captionSelected != after.captionSelected, after.captionSelected ? "caption selected" : "caption deselected");
    return named.str();
}

// A shown video layout, its timeline zoomed to 2 in a 500 wide view, with a text field, a read-only and
// an editable text view and a button to focus.
struct ShortcutHost : LayoutHost {
    QLineEdit* field;
    QTextEdit* readOnlyText;
    QPlainTextEdit* editableText;
    QPushButton* button;

    explicit ShortcutHost(std::vector<Clip> clips = { clipOver(0, 60) }, MediaKind kind = MediaKind::video)
        : LayoutHost(std::move(clips), kind)
        , field(new QLineEdit(layout.get()))
        , readOnlyText(new QTextEdit(layout.get()))
        , editableText(new QPlainTextEdit(layout.get()))
        , button(new QPushButton("Button", layout.get()))
    {
        readOnlyText->setReadOnly(true);
        layout->show();
        EditorLayoutTest::settleLayout();
        layout->onViewportWidthChange(500);
        layout->updateTimelineZoom(2);
    }

    EditorState state() const { return EditorState::of(*layout, editor()); }
    // The press's consumption and what it changed; the decision alone, asked first, must change nothing
    // and agree.
    std::pair<bool, std::string> handle(const EditorKeyEvent& event)
    {
        const auto before = state();
        const bool decided = layout->editorKeyboardShortcut(event).has_value();
        EXPECT_EQ(changes(before, state()), "") << "deciding acted";
        const bool consumed = layout->handleEditorKeyboardShortcut(event);
        EXPECT_EQ(decided, consumed) << "the decision and the handling disagree";
        return { consumed, changes(before, state()) };
    }
    EditorKeyEvent press(Key key, unsigned held = none, bool repeat = false, Qt::MouseButtons buttons = Qt::NoButton) const
    {
        return modernEditorLayoutShortcutsTests::press(layout.get(), key, held, repeat, buttons);
    }
};

using Arrangement = std::function<void(ShortcutHost&)>;

const Arrangement nothing = [](ShortcutHost&) { };
const Arrangement splitMode = [](ShortcutHost& host) { host.editor().timeline().isSplitModeEnabled().set(true); };
const Arrangement exportSheet = [](ShortcutHost& host) {
    host.editor().exports().showExportSheet().set(true);
    host.editor().timeline().isSplitModeEnabled().set(true);
};
const Arrangement annotationPopover = [](ShortcutHost& host) {
    host.editor().annotations().isAnnotationControlPopoverPresented() = true;
    host.editor().timeline().isSplitModeEnabled().set(true);
};
// A press on a fresh layout arranged so, whether it was consumed and what it changed.
struct PressCase {
    const char* name;
    Arrangement setup;
    Key key;
    unsigned held;
    bool consumed;
    const char* effect;
    bool repeat = false;
};

void expectPresses(const std::vector<PressCase>& cases)
{
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ShortcutHost host;
        item.setup(host);
        const auto [consumed, effect] = host.handle(host.press(item.key, item.held, item.repeat));
        EXPECT_EQ(consumed, item.consumed);
        EXPECT_EQ(effect, item.effect);
    }
}

TEST_F(ShortcutsTest, EachStepThatDecidesStopsTheLaterOnes)
{
    const Arrangement fieldFocused = [](ShortcutHost& host) {
        host.editor().timeline().isSplitModeEnabled().set(true);
        host.field->setFocus();
    };
    const Arrangement editableTextFocused = [](ShortcutHost& host) {
        host.editor().timeline().isSplitModeEnabled().set(true);
        host.editableText->setFocus();
    };
    const Arrangement readOnlyTextFocused = [](ShortcutHost& host) { host.readOnlyText->setFocus(); };
    const Arrangement buttonFocused = [](ShortcutHost& host) { host.button->setFocus(); };
    const Arrangement spanSelected = [](ShortcutHost& host) { host.selectZoomSpan(10, 20); };
    expectPresses({
        // 1: the export sheet takes everything.
        { "export sheet, Space", exportSheet, space, none, false, "" },
        { "export sheet, Escape", exportSheet, escape, none, false, "" },
        { "export sheet, Ctrl-=", exportSheet, equals, ctrl, false, "" },
        // 2: a style control's popover owns the keys.
        { "popover, Space", annotationPopover, space, none, false, "" },
        { "popover, Ctrl-0", annotationPopover, zero, ctrl, false, "" },
        { "popover, S", annotationPopover, keyS, none, false, "" },
        // 3: typing reaches the field, the zoom keys too.
        { "field, Space", fieldFocused, space, none, false, "" },
        { "field, S", fieldFocused, keyS, none, false, "" },
        { "field, Shift-Z", fieldFocused, keyZ, shift, false, "" },
        { "field, Escape", fieldFocused, escape, none, false, "" },
        { "field, Ctrl-=", fieldFocused, equals, ctrl, false, "" },
        { "field, Ctrl--", fieldFocused, minus, ctrl, false, "" },
        { "editable text, S", editableTextFocused, keyS, none, false, "" },
        { "editable text, Ctrl-0", editableTextFocused, zero, ctrl, false, "" },
        { "read-only text, Space", readOnlyTextFocused, space, none, true, "plays" },
        { "button, Space", buttonFocused, space, none, true, "plays" },
        { "button, Ctrl-=", buttonFocused, equals, ctrl, true, "zoom 2.5" },
        // 4: the zoom keys, with Ctrl alone of the three and Shift free.
        { "Ctrl-=", nothing, equals, ctrl, true, "zoom 2.5" },
        { "Ctrl-Shift-=", nothing, equals, ctrl | shift, true, "zoom 2.5" },
        { "Ctrl--", nothing, minus, ctrl, true, "zoom 1.6" },
        { "Ctrl-Shift--", nothing, minus, ctrl | shift, true, "zoom 1.6" },
        { "Ctrl-0", nothing, zero, ctrl, true, "zoom 1" },
        { "Ctrl-0 fits the selection", spanSelected, zero, ctrl, true, "zoom 4" },
        { "Ctrl-Alt-=", nothing, equals, ctrl | alt, false, "" },
        { "Ctrl-Super-=", nothing, equals, ctrl | super, false, "" },
        { "Ctrl-Alt-0", nothing, zero, ctrl | alt, false, "" },
        { "Alt-=", nothing, equals, alt, false, "" },
        { "Super--", nothing, minus, super, false, "" },
        { "=", nothing, equals, none, false, "" },
        { "Shift-0", nothing, zero, shift, false, "" },
        // 5: Ctrl, Alt or Super pass every other key on.
        { "Ctrl-Space", nothing, space, ctrl, false, "" },
        { "Alt-Space", nothing, space, alt, false, "" },
        { "Super-S", nothing, keyS, super, false, "" },
        { "Ctrl-S", nothing, keyS, ctrl, false, "" },
        { "Ctrl-Shift-Z", nothing, keyZ, ctrl | shift, false, "" },
        { "Ctrl-Escape in split mode", splitMode, escape, ctrl, false, "" },
        { "Alt-Escape in split mode", splitMode, escape, alt, false, "" },
        // 6: Space.
        { "Space", nothing, space, none, true, "plays" },
        { "Shift-Space", nothing, space, shift, true, "" },
        // 7: Escape.
        { "Escape in split mode", splitMode, escape, none, true, "split mode off" },
        { "Shift-Escape in split mode", splitMode, escape, shift, true, "split mode off" },
        { "Escape with nothing to back out of", nothing, escape, none, false, "" },
        // 8: Shift-Z.
        { "Shift-Z", nothing, keyZ, shift, true, "span added, span selected" },
        { "Z", nothing, keyZ, none, false, "" },
        // 9: S with or without Shift.
        { "S", nothing, keyS, none, true, "split mode on" },
        { "Shift-S", nothing, keyS, shift, true, "split mode on" },
        { "S in split mode", splitMode, keyS, none, true, "split mode off" },
        // 10: anything else.
        { "A", nothing, keyA, none, false, "" },
        { "Shift-A", nothing, keyA, shift, false, "" },
        { "a key without a symbol", nothing, keyWithoutSymbol, none, false, "" },
        { "a key of no known position", nothing, unknownPosition, none, false, "" },
        { "Shift and a key of no known position", nothing, unknownPosition, shift, false, "" },
    });
}

TEST_F(ShortcutsTest, TextInputIsAFieldOrAnEditableTextViewFocusedInThePressesWindow)
{
    struct Case {
        const char* name;
        std::function<QWidget*(ShortcutHost&)> focus;
        bool ownWindow;
        bool active;
    };
    const std::vector<Case> cases {
        { "a line edit", [](ShortcutHost& host) { return host.field; }, true, true },
        { "an editable text view", [](ShortcutHost& host) { return host.editableText; }, true, true },
        { "a read-only text view", [](ShortcutHost& host) { return host.readOnlyText; }, true, false },
        { "a button", [](ShortcutHost& host) { return host.button; }, true, false },
        { "no focus", [](ShortcutHost&) { return nullptr; }, true, false },
        { "a line edit, but no window", [](ShortcutHost& host) { return host.field; }, false, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ShortcutHost host;
        if (auto* widget = item.focus(host))
            widget->setFocus();
        const auto event = press(item.ownWindow ? host.layout.get() : nullptr, space);
        EXPECT_EQ(host.layout->isEditorTextInputActive(event), item.active);
    }
}

TEST_F(ShortcutsTest, KeysThatActOncePerPressSwallowTheirRepeats)
{
    expectPresses({
        { "Space", nothing, space, none, true, "plays" },
        { "Space repeated", nothing, space, none, true, "", true },
        { "Shift-Space repeated", nothing, space, shift, true, "", true },
        { "Ctrl-Space repeated", nothing, space, ctrl, false, "", true },
        { "Super-Space", nothing, space, super, false, "" },
        { "S repeated", nothing, keyS, none, true, "", true },
        { "Shift-S repeated", splitMode, keyS, shift, true, "", true },
        { "Alt-S repeated", nothing, keyS, alt, false, "", true },
        { "Shift-Z repeated", nothing, keyZ, shift, true, "", true },
        { "Super-Shift-Z", nothing, keyZ, super | shift, false, "" },
        { "Alt-Shift-Z repeated", nothing, keyZ, alt | shift, false, "", true },
        // Zooming and Escape act on every press, a held key's too.
        { "Ctrl-= repeated", nothing, equals, ctrl, true, "zoom 2.5", true },
        { "Escape repeated in split mode", splitMode, escape, none, true, "split mode off", true },
    });

    // A held Space toggles once.
    ShortcutHost host;
    EXPECT_EQ(host.handle(host.press(space)), std::pair(true, std::string("plays")));
    for (int repeat = 0; repeat < 3; ++repeat)
        EXPECT_EQ(host.handle(host.press(space, none, true)), std::pair(true, std::string()));
    EXPECT_EQ(host.handle(host.press(space)), std::pair(true, std::string("pauses")));
}

TEST_F(ShortcutsTest, EscapeBacksOutOneLevelAPressOutermostFirst)
{
    // Every level at once: split mode, a zoom span, annotating with the selection tool, a clip and,
    // in caption mode, a caption.
    const auto everything = [](ShortcutHost& host) {
        auto& editor = host.editor();
        host.selectZoomSpan(10, 20);
        editor.activeDrawTool.set(DrawTool::select);
        editor.timeline().selectedClipId().set(editor.project->clips.front().id);
        auto& session = editor.captions().transcriptSession();
        session.isCaptionMode.set(true);
        session.selectedCaptionID.set(Uuid::random());
        editor.timeline().isSplitModeEnabled().set(true);
        ASSERT_TRUE(editor.annotations().isVideoAnnotationModeActive());
    };
    struct Case {
        const char* name;
        Qt::MouseButtons buttons;
        std::vector<std::pair<bool, std::string>> presses;
    };
    const std::vector<Case> cases {
        { "no button held", Qt::NoButton,
            { { true, "split mode off" }, { true, "span deselected" }, { true, "annotating ends" }, { true, "clip deselected" },
                { true, "caption deselected" }, { false, "" } } },
        // A drag: annotation editing and the caption stay.
        { "a button held", Qt::LeftButton,
            { { true, "split mode off" }, { true, "span deselected" }, { true, "clip deselected" }, { false, "" } } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ShortcutHost host;
        everything(host);
        std::vector<std::pair<bool, std::string>> presses;
        for (std::size_t press = 0; press < item.presses.size(); ++press)
            presses.push_back(host.handle(host.press(escape, none, false, item.buttons)));
        EXPECT_EQ(presses, item.presses);
    }

    // The caption level needs caption mode and a caption.
    ShortcutHost outOfCaptionMode;
    auto& session = outOfCaptionMode.editor().captions().transcriptSession();
    session.selectedCaptionID.set(Uuid::random());
    EXPECT_EQ(outOfCaptionMode.handle(outOfCaptionMode.press(escape)), std::pair(false, std::string()));
    session.selectedCaptionID.set(std::nullopt);
    session.isCaptionMode.set(true);
    EXPECT_EQ(outOfCaptionMode.handle(outOfCaptionMode.press(escape)), std::pair(false, std::string()));
}

TEST_F(ShortcutsTest, ShiftZAddsATwoSecondSpanInTheClipUnderThePlayhead)
{
    // Composition 0-5 shows source 10-15, 5-9 shows source 30-34.
    const std::vector<Clip> twoClips { clipOver(10, 15), clipOver(30, 34) };
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        double playhead;
        std::optional<std::pair<double, double>> span;
    };
    const std::vector<Case> cases {
        { "inside the first clip", twoClips, 2, std::pair { 12.0, 14.0 } },
        { "at the start of the second clip", twoClips, 5, std::pair { 30.0, 32.0 } },
        { "inside the second clip", twoClips, 6, std::pair { 31.0, 33.0 } },
        // Cut to the clip's end.
        { "near the end of the first clip", twoClips, 4.5, std::pair { 14.5, 15.0 } },
        // The last clip is found at the very end, and leaves no room for a span.
        { "at the end of the timeline", twoClips, 9, std::nullopt },
        { "no clip at all", {}, 0, std::nullopt },
        // The editor reads a playhead that is not a number as the start, an infinite one as the end.
        { "a playhead that is not a number", twoClips, test::notANumber, std::pair { 10.0, 12.0 } },
        { "an infinite playhead", twoClips, test::infinity, std::nullopt },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ShortcutHost host(item.clips);
        host.editor().playback().currentTime().set(item.playhead);
        const auto undoBefore = host.editor().undoActionName();
        EXPECT_TRUE(host.layout->handleEditorKeyboardShortcut(host.press(keyZ, shift)));
        const auto& spans = host.editor().project->zoomSpans;
        if (!item.span) {
            EXPECT_TRUE(spans.empty());
            EXPECT_EQ(host.editor().undoActionName(), undoBefore);
            EXPECT_FALSE(host.editor().zoom().selectedZoomSpanId()->has_value());
            continue;
        }
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_DOUBLE_EQ(spans.front().startTime, item.span->first);
        EXPECT_DOUBLE_EQ(spans.front().endTime, item.span->second);
        EXPECT_EQ(*host.editor().zoom().selectedZoomSpanId(), spans.front().id);
        EXPECT_EQ(host.editor().undoActionName(), "Add Zoom Region");
    }
}

TEST_F(ShortcutsTest, AScreenshotTakesNeitherSpaceNorShiftZ)
{
    ShortcutHost host({}, MediaKind::screenshot);
    EXPECT_EQ(host.layout->keyMonitor(), nullptr);
    EXPECT_EQ(host.handle(host.press(space)), std::pair(false, std::string()));
    EXPECT_EQ(host.handle(host.press(keyZ, shift)), std::pair(false, std::string()));
    EXPECT_EQ(host.layout->handleEditorPlaybackSpaceKeyDown(host.press(space)), std::nullopt);
}

TEST_F(ShortcutsTest, APressOfAnotherWindowChangesNothing)
{
    ShortcutHost host;
    host.editor().timeline().isSplitModeEnabled().set(true);
    QWidget other;
    for (const Key key : { space, escape, keyS, equals }) {
        SCOPED_TRACE(key.characters);
        EXPECT_EQ(host.handle(press(&other, key, key.code == equals.code ? ctrl : none)), std::pair(false, std::string()));
        EXPECT_EQ(host.handle(press(nullptr, key, key.code == equals.code ? ctrl : none)), std::pair(false, std::string()));
    }
}

TEST_F(ShortcutsTest, EventsReadTheirKeysCharactersAndWindow)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        std::optional<std::uint32_t> code;
        const char* characters;
    };
    const std::vector<Case> cases {
        // Synthetic presses carry no scan code: the Qt key stands in.
        { "synthetic Space", Qt::Key_Space, {}, 0, 49, " " },
        { "synthetic Escape", Qt::Key_Escape, {}, 0, 53, "" },
        { "synthetic Ctrl-+", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 0, 24, "+" },
        { "synthetic Shift-Z", Qt::Key_Z, Qt::ShiftModifier, 0, std::nullopt, "z" },
        { "synthetic Ctrl-S", Qt::Key_S, Qt::ControlModifier, 0, std::nullopt, "s" },
        // A real press names its key by the X keycode, wherever the layout puts the symbol.
        { "X keycode of S", Qt::Key_S, {}, 39, 1, "s" },
        { "X keycode of Space", Qt::Key_Space, {}, 65, 49, " " },
        { "a Cyrillic letter on the S key", 0x0421, {}, 39, 1, "\xd1\x81" },
        { "an X keycode the map does not hold", Qt::Key_Escape, {}, 250, std::nullopt, "" },
        { "a key without a symbol", Qt::Key_F5, {}, 71, 96, "" },
    };
    QWidget window;
    auto* child = new QWidget(&window);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QKeyEvent qtEvent(QEvent::KeyPress, item.key, item.modifiers, item.scanCode, 0, 0, {}, true);
        const auto event = EditorKeyEvent::of(qtEvent, *child, 41.5);
        EXPECT_EQ(event.chord.keyCode, item.code);
        EXPECT_EQ(event.characters, item.characters);
        EXPECT_EQ(event.chord.shift, item.modifiers.testFlag(Qt::ShiftModifier));
        EXPECT_EQ(event.chord.command, item.modifiers.testFlag(Qt::ControlModifier));
        EXPECT_TRUE(event.chord.isRepeat);
        EXPECT_EQ(event.window, &window);
        EXPECT_EQ(event.timestamp, 41.5);
    }
}

// QTest's presses, without scan codes, through the key monitor, with a window action on the zoom key.
TEST_F(ShortcutsTest, SyntheticPressesActThroughTheMonitorBeforeTheWindowsShortcuts)
{
    ShortcutHost host;
    auto* action = new QAction(host.layout.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    host.layout->addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.layout.get()));
    host.button->setFocus();

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* effect;
    };
    for (const auto& item : {
             Case { "Ctrl-=", Qt::Key_Equal, Qt::ControlModifier, "zoom 2.5" },
             Case { "Ctrl-Shift-+", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "zoom 3.125" },
             Case { "Ctrl--", Qt::Key_Minus, Qt::ControlModifier, "zoom 2.5" },
             Case { "Ctrl-0", Qt::Key_0, Qt::ControlModifier, "zoom 1" },
             Case { "Space", Qt::Key_Space, {}, "plays" },
             Case { "S", Qt::Key_S, {}, "split mode on" },
             Case { "Escape", Qt::Key_Escape, {}, "split mode off" },
             Case { "Shift-Z", Qt::Key_Z, Qt::ShiftModifier, "span added, span selected" },
             Case { "Z", Qt::Key_Z, {}, "" },
         }) {
        SCOPED_TRACE(item.name);
        const auto before = host.state();
        QTest::keyClick(host.button, static_cast<Qt::Key>(item.key), item.modifiers);
        EXPECT_EQ(changes(before, host.state()), item.effect);
    }
    EXPECT_EQ(triggered, 0);

    // In a field, the keys are the field's, and the window's shortcut is the window's.
    host.field->setFocus();
    const auto before = host.state();
    QTest::keyClicks(host.field, "s z");
    QTest::keyClick(host.field, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(host.field->text(), "s z");
    EXPECT_EQ(changes(before, host.state()), "");
    EXPECT_EQ(triggered, 1);
}

}
