#include "app/editor/captions/EditorCaptions.h"
#include "app/ui/editor/captions/CaptionAppearanceSampleButton.h"
#include "app/ui/editor/captions/InspectorCaptionAppearanceControls.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Style = CaptionAppearance::Style;

struct Appearance : InspectorWindow {
    InspectorCaptionAppearanceControls* controls = nullptr;

    Appearance()
    {
        controls = new InspectorCaptionAppearanceControls(video.editor, services());
        show(*controls);
    }
    const CaptionAppearance& appearance() const { return editor.project->captionAppearance; }
    void setAppearance(CaptionAppearance value)
    {
        changeProject([&value](Project& project) { project.captionAppearance = value; });
    }
    // The names of the steps filed since the mark, latest first.
    int steps() const
    {
        int count = 0;
        auto& undo = editor.undoManager();
        while (undo.canUndo() && undo.undoActionName() == "Caption Appearance") {
            undo.undo();
            ++count;
        }
        return count;
    }
};

TEST_F(InspectorTest, TheSizeReadsAsAWholePercent)
{
    const std::vector<std::pair<double, std::string>> cases {
        { 0.65, "65%" }, { 1.0, "100%" }, { 1.125, "113%" }, { 1.234, "123%" }, { 1.6, "160%" },
    };
    for (const auto& [scale, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(InspectorCaptionAppearanceControls::sizeText(scale), text);
    }
}

TEST_F(InspectorTest, TheStyleCardsShowSamplesAndChooseTheirStyle)
{
    Appearance fixture;
    const std::vector<std::pair<Style, const char*>> cards {
        { Style::darkBackground, "inspectorCaptions_style_darkBackground" },
        { Style::lightBackground, "inspectorCaptions_style_lightBackground" },
        { Style::outline, "inspectorCaptions_style_outline" },
    };
    for (const auto& [style, name] : cards) {
        SCOPED_TRACE(name);
        auto& card = fixture.controls->styleCard(style);
        EXPECT_EQ(card.objectName().toStdString(), name);
        ASSERT_TRUE(card.sample()) << "rendered when first shown";
        EXPECT_FALSE(card.sample()->isNull());
        EXPECT_EQ(card.isSelected(), style == fixture.appearance().style());
    }
    EXPECT_EQ(fixture.controls->styleCard(Style::lightBackground).toolTip().toStdString(), "Light");
    QTest::mouseClick(&fixture.controls->styleCard(Style::lightBackground), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.appearance().style(), Style::lightBackground);
    EXPECT_TRUE(fixture.controls->styleCard(Style::lightBackground).isSelected());
    EXPECT_EQ(fixture.undoName(), "Caption Appearance");
    saveInspectorScreenshot(fixture.window, "caption-appearance");

    // A card without a sample is a plain card that still chooses.
    CaptionAppearanceSampleButton unrendered(CaptionAppearance(Style::outline, 1.0, std::nullopt), "Outline");
    EXPECT_FALSE(unrendered.sample());
    int chosen = 0;
    QObject::connect(&unrendered, &QAbstractButton::clicked, [&chosen] { ++chosen; });
    unrendered.click();
    EXPECT_EQ(chosen, 1);
}

struct StyleCardHover : SteppedKitTest {
    // The card's brightness at its middle, over black: the fill brightens as the hover comes.
    static int brightness(CaptionAppearanceSampleButton& card)
    {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        card.render(&image, {}, {}, QWidget::DrawChildren);
        return qRed(image.pixel(6, card.height() / 2));
    }
};

TEST_F(StyleCardHover, TheHoverLookEasesInAndOutAndComesAtOnceUnderReducedMotion)
{
    for (const bool reduced : { false, true }) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        const auto motion = fixedMotion(reduced);
        CaptionAppearanceSampleButton card(CaptionAppearance(Style::outline, 1.0, std::nullopt), "Outline");
        card.followMotion(*motion);
        card.resize(120, CaptionAppearanceSampleButton::cardHeight);
        const int rest = brightness(card);
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(&card, &enter);
        EXPECT_TRUE(card.isHovered());
        driver.run(48);
        const double partway = card.hoverAmount();
        if (reduced) {
            EXPECT_DOUBLE_EQ(partway, 1);
        } else {
            EXPECT_GT(partway, 0);
            EXPECT_LT(partway, 1);
        }
        const int between = brightness(card);
        driver.run(400);
        EXPECT_DOUBLE_EQ(card.hoverAmount(), 1);
        const int hovered = brightness(card);
        EXPECT_GT(hovered, rest);
        if (!reduced) {
            EXPECT_GT(between, rest);
            EXPECT_LT(between, hovered);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&card, &leave);
        EXPECT_DOUBLE_EQ(card.hoverAmount(), reduced ? 0 : 1) << "leaving starts from where it is";
        driver.run(400);
        EXPECT_DOUBLE_EQ(card.hoverAmount(), 0);
        EXPECT_EQ(brightness(card), rest);
    }
}

TEST_F(InspectorTest, TheColorRowShowsTheEffectiveColorAndResetOnlyForACustomOne)
{
    struct Case {
        const char* name;
        CaptionAppearance appearance;
        RGBAColor fill;
        const char* value;
        bool resettable;
    };
    const std::vector<Case> cases {
        { "dark, automatic", { Style::darkBackground, 1, std::nullopt }, { 1, 1, 1, 1 }, "Auto", false },
        { "light, automatic", { Style::lightBackground, 1, std::nullopt }, { 0.12, 0.12, 0.14, 1 }, "Auto", false },
        { "outline, automatic", { Style::outline, 1, std::nullopt }, { 1, 1, 1, 1 }, "Auto", false },
        { "light, custom", { Style::lightBackground, 1, RGBAColor { 1, 0, 0, 1 } }, { 1, 0, 0, 1 }, "#FF0000", true },
    };
    Appearance fixture;
    EXPECT_EQ(fixture.controls->colorRow().titleLabel()->text().toStdString(), "Color");
    EXPECT_EQ(fixture.controls->colorButton().objectName().toStdString(), "inspectorCaptions_color");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fixture.setAppearance(testCase.appearance);
        EXPECT_EQ(fixture.controls->colorButton().fill(), testCase.fill);
        EXPECT_EQ(fixture.controls->colorButton().accessibleValueText().toStdString(), testCase.value);
        fixture.controls->colorButton().setPresented(true);
        fixture.settle();
        ASSERT_TRUE(fixture.controls->resetButton());
        EXPECT_EQ(fixture.controls->resetButton()->isEnabled(), testCase.resettable);
        fixture.controls->colorButton().setPresented(false);
        fixture.settle();
    }
}

TEST_F(InspectorTest, EachAppearanceGestureIsOneUndoStepAndNoneWhenItEndsWhereItBegan)
{
    struct Case {
        const char* name;
        std::optional<RGBAColor> startColor;
        std::function<void(Appearance&)> gesture;
        int steps;
    };
    const std::vector<Case> cases {
        { "a slider drag", std::nullopt, [](Appearance& f) { f.drag(f.controls->sizeSlider(), 0.3, 0.8); }, 1 },
        { "a drag back to where it began", std::nullopt, [](Appearance& f) {
             auto& slider = f.controls->sizeSlider();
             const double start = (1.0 - 0.65) / (1.6 - 0.65);
             f.drag(slider, start, 0.9, [&] {
                 QMouseEvent back(QEvent::MouseMove, QPointF(slider.width() * start, slider.height() / 2.0),
                     slider.mapToGlobal(QPointF(slider.width() * start, slider.height() / 2.0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(&slider, &back);
                 f.settle();
                 f.editor.captions().setCaptionScale(1.0);
             });
         }, 0 },
        { "a popover session with picks and Reset", RGBAColor { 0, 0, 1, 1 }, [](Appearance& f) {
             f.controls->colorButton().setPresented(true);
             f.settle();
             f.editor.captions().setCaptionTextColor(RGBAColor { 1, 0, 0, 1 }, f.controls->isPickingColor());
             f.editor.captions().setCaptionTextColor(RGBAColor { 0, 1, 0, 1 }, f.controls->isPickingColor());
             f.settle();
             QTest::mouseClick(f.controls->resetButton(), Qt::LeftButton);
             EXPECT_FALSE(f.appearance().textColor().has_value());
             f.controls->colorButton().setPresented(false);
             f.settle();
         }, 1 },
        { "a popover session ending on its start", std::nullopt, [](Appearance& f) {
             f.controls->colorButton().setPresented(true);
             f.settle();
             EXPECT_TRUE(f.controls->isPickingColor());
             f.editor.captions().setCaptionTextColor(RGBAColor { 1, 0, 0, 1 }, f.controls->isPickingColor());
             f.settle();
             ASSERT_TRUE(f.controls->resetButton());
             EXPECT_TRUE(f.controls->resetButton()->isEnabled());
             QTest::mouseClick(f.controls->resetButton(), Qt::LeftButton);
             EXPECT_FALSE(f.appearance().textColor().has_value());
             f.controls->colorButton().setPresented(false);
             f.settle();
         }, 0 },
        { "the chosen style again with a custom colour", RGBAColor { 1, 0, 0, 1 }, [](Appearance& f) {
             QTest::mouseClick(&f.controls->styleCard(Style::darkBackground), Qt::LeftButton);
             f.settle();
         }, 1 },
        { "the chosen style again without one", std::nullopt, [](Appearance& f) {
             QTest::mouseClick(&f.controls->styleCard(Style::darkBackground), Qt::LeftButton);
             f.settle();
         }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Appearance fixture;
        fixture.setAppearance(CaptionAppearance(Style::darkBackground, 1.0, testCase.startColor));
        fixture.video.advance(1);
        testCase.gesture(fixture);
        fixture.video.advance(1);
        EXPECT_FALSE(fixture.controls->isPickingColor());
        EXPECT_EQ(fixture.steps(), testCase.steps);
    }
}

// The editor window goes while the colour popover is open: the controls go before the popover (which
// lives in the window), and the colour edit of that opening is still filed, once.
TEST_F(InspectorTest, ClosingTheWindowWithTheColorPopoverOpenFilesTheEditOnce)
{
    InspectorWindow fixture;
    fixture.changeProject([](Project& project) { project.captionAppearance = CaptionAppearance(Style::darkBackground, 1.0, std::nullopt); });
    auto editorWindow = std::make_unique<QWidget>();
    editorWindow->resize(312, 760);
    auto* controls = new InspectorCaptionAppearanceControls(fixture.video.editor, fixture.services(), editorWindow.get());
    controls->setGeometry(8, 8, 296, 744);
    editorWindow->show();
    fixture.settle();
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(controls->colorButton().isPresented());
    ASSERT_TRUE(controls->isPickingColor());
    fixture.editor.captions().setCaptionTextColor(RGBAColor { 1, 0, 0, 1 }, controls->isPickingColor());
    fixture.editor.captions().setCaptionTextColor(RGBAColor { 0, 1, 0, 1 }, controls->isPickingColor());

    editorWindow.reset();
    fixture.settle();
    EXPECT_EQ(fixture.editor.project->captionAppearance.textColor(), (RGBAColor { 0, 1, 0, 1 }));
    ASSERT_EQ(fixture.undoName(), "Caption Appearance");
    fixture.editor.performUndo();
    EXPECT_FALSE(fixture.editor.project->captionAppearance.textColor().has_value()) << "one step for the whole opening";
    EXPECT_FALSE(fixture.editor.canUndo());
}

}
}
