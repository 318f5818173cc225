#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorDesignTab.h"
#include "app/ui/editor/inspector/InspectorPane.h"
#include "app/ui/editor/inspector/InspectorStylePresetPicker.h"
#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

namespace kestrovane::InspectorStylePresetPickerTests {

using namespace kestrovane::test;

// The pane with the window's style state kept here, as an editor window keeps it.
struct StyleHost : InspectorWindow {
    std::optional<StylePresetSelection> selection;
    bool menuOpen = false;
    std::vector<UserStylePreset> saved;
    Signal<> changed;
    std::vector<std::pair<QWidget*, bool>> anchors;
    InspectorPane* pane = nullptr;

    ~StyleHost() { delete pane; }

    StyleHost()
    {
        window.resize(360, 900);
        pane = new InspectorPane(video.editor,
            {
                .activeStyleSelection = { [this] { return selection; }, [this](std::optional<StylePresetSelection> next) { selection = next; } },
                .styleMenuPresented = { [this] { return menuOpen; },
                    [this](bool open) {
                        menuOpen = open;
                        changed.emit();
                    } },
                .savedStylePresets = [this] { return saved; },
                .styleChanged = &changed,
                .publishStylePickerAnchor = [this](QWidget* anchor, bool shown) { anchors.emplace_back(anchor, shown); },
            },
            24, 24, &window, services(), &swatchPool);
        pane->setGeometry(0, 0, 360, 900);
        window.show();
        settle();
    }
    InspectorStylePresetPicker& picker() const { return *window.findChild<InspectorStylePresetPicker*>("stylePreset_current"); }
};

TEST_F(InspectorTest, TheDesignTabsPresetsGroupHoldsThePickerWhichTellsItsWindowWhereItIs)
{
    StyleHost host;
    auto* group = host.window.findChild<QWidget*>("inspectorDesign_stylePreset");
    ASSERT_TRUE(group);
    auto& picker = host.picker();
    EXPECT_TRUE(group->isAncestorOf(&picker));
    ASSERT_FALSE(host.anchors.empty());
    EXPECT_EQ(host.anchors.back(), std::pair(static_cast<QWidget*>(&picker), true));
    EXPECT_EQ(picker.shownNow().label, "Custom");

    // Space and Return toggle the menu; the chevron turns over and the card stays hovered while open.
    picker.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&picker, Qt::Key_Space);
    EXPECT_TRUE(host.menuOpen);
    EXPECT_TRUE(picker.isMenuShown());
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_FALSE(host.menuOpen);
    QTest::mouseClick(&picker, Qt::LeftButton);
    EXPECT_TRUE(host.menuOpen);

    // Another tab takes the picker off screen.
    host.pane->selectTab(InspectorTab::interaction);
    host.settle();
    ASSERT_FALSE(host.anchors.empty());
    EXPECT_FALSE(host.anchors.back().second);
}

TEST_F(InspectorTest, TheBuiltInThumbnailsAreClearForOriginalAndTheRecipesBackgroundOtherwise)
{
    InspectorWindow window;
    const auto& look = window.editor.look();
    const auto original = builtInStyleThumbnail(look, CanvasPolishPreset::original);
    const auto* clear = std::get_if<CanvasPolishBackground::Solid>(&original.background);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->color, (RGBAColor { 0, 0, 0, 0 }));
    const auto drawn = [](const CanvasPolishThumbnail& thumbnail) {
        QImage image(42, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiquidStyleThumb::paint(painter, QRectF(0, 0, 42, 28), thumbnail, nullptr);
        return image;
    };
    for (const auto preset : { CanvasPolishPreset::clean, CanvasPolishPreset::docs, CanvasPolishPreset::launch }) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        const auto thumbnail = builtInStyleThumbnail(look, preset);
        const CanvasPolishBackgroundValue recipe = look.polishRecipe(preset).background;
        EXPECT_EQ(thumbnail.background.index(), recipe.index());
        EXPECT_EQ(drawn(thumbnail), drawn({ recipe }));
        EXPECT_NE(drawn(thumbnail), drawn(original));
    }
}

// A long name first shrinks to 0.78 of the label's size, then is cut; the chevron keeps its place.
TEST_F(InspectorTest, APickersLongNameShrinksThenIsCut)
{
    StyleHost host;
    auto& picker = host.picker();
    const QFont full = DS::Typography::label();
    const auto pixelSize = [](const QFont& font) { return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF(); };
    // A name a tenth wider than the room fits at 0.78 of the size.
    std::string littleTooLong = "Deck";
    while (QFontMetricsF(full).horizontalAdvance(QString::fromStdString(littleTooLong)) < picker.labelRoom() * 1.1)
        littleTooLong += "e";
    const struct {
        const char* name;
        std::string label;
        bool shrinks;
        bool cut;
    } cases[] = {
        { "short", "Docs", false, false },
        { "a little too long", littleTooLong, true, false },
        { "far too long", std::string(80, 'W'), true, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        UserStylePreset preset { Uuid::random(), entry.label, {}, 0, 0 };
        host.saved = { preset };
        host.selection = StylePresetSelection::saved(preset.id);
        host.changed.emit();
        EXPECT_EQ(picker.shownNow().label, entry.label);
        const double size = pixelSize(picker.shownLabelFont());
        EXPECT_EQ(size < pixelSize(full), entry.shrinks);
        EXPECT_GE(size, pixelSize(full) * InspectorStylePresetPicker::minimumLabelScale - 1);
        EXPECT_EQ(picker.shownLabel().endsWith(QChar(0x2026)), entry.cut);
    }
}

}
