#include "app/ui/preview/ScreenshotPreviewView.h"

#include "app/model/project/AppPreferences.h"
#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"
#include "app/screenshots/output/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "app/ui/preview/ScreenshotPreviewCard.h"
#include "app/ui/preview/ScreenshotPreviewControls.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"
#include "tests/support/TemporaryDirectory.h"

#include <QBoxLayout>
#include <QPropertyAnimation>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

namespace kestrovane::screenshotPreviewViewTests {
namespace {

// A double click straight to the widget, as the panel delivers one (QTest's own leaves the next
// test's pointer state behind).
void doubleClick(QWidget& widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

using Entry = ScreenshotPreviewStackStore::Entry;
using Status = ScreenshotPreviewPresentationState::ShortcutPermissionStatus;

// The stack view in a panel of its own at (400, 500), 321 × 226, on a manual clock, with every
// callback recorded; a dismissal takes the card off the stack as the session does.
struct ViewTest : test::ValueControlTest {
    Localizer english;
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "preferences.json");
    NotificationCenter notifications { executor };
    ScreenshotPreviewStackStore store;
    ScreenshotPreviewPresentationState presentation;
    std::vector<std::pair<std::string, Uuid>> calls;
    std::vector<bool> hovers;
    std::vector<std::optional<Rect>> frames;
    int settingsOpened = 0;
    QPointF pointer { -100, -100 };
    std::unique_ptr<QWidget> panel;
    ScreenshotPreviewView* view = nullptr;

    void SetUp() override
    {
        test::ValueControlTest::SetUp();
        panel = std::make_unique<QWidget>();
        panel->setGeometry(400, 500, 321, 226);
        auto* layout = new QVBoxLayout(panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        const auto record = [this](const char* name) { return [this, name](const Entry& entry) { calls.emplace_back(name, entry.id); }; };
        view = new ScreenshotPreviewView(store, presentation,
            { .onHoverChange = [this](bool hovering) { hovers.push_back(hovering); },
                .onShortcutHitFrameChange = [this](const std::optional<Rect>& frame) { frames.push_back(frame); },
                .onCopy = record("copy"),
                .onCopyText = record("copy text"),
                .onSave = record("save"),
                .onEdit = record("edit"),
                .onDismiss =
                    [this](const Uuid& id) {
                        calls.emplace_back("dismiss", id);
                        store.remove(id);
                    } },
            { .controls = services(),
                .notifications = &notifications,
                .preferences = preferences,
                .localizer = &english,
                .openAccessibilitySettings = [this] { ++settingsOpened; },
                .mouseLocation = [this] { return pointer; },
                // The stack's motion as a compositing desktop shows it; the offscreen platform does not composite.
                .isComposited = [] { return true; } },
            panel.get());
        layout->addWidget(view);
    }
    void TearDown() override
    {
        panel.reset();
        test::ValueControlTest::TearDown();
    }
    Uuid push(MediaKind kind = MediaKind::screenshot)
    {
        Project project(Url::fileUrl((folder / "take.mov").string()), 1, *preferences);
        project.mediaKind = kind;
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 120, 220));
        const auto picture = std::make_shared<const QImage>(image);
        const Uuid id = store.push(picture, picture, project, kind == MediaKind::video ? Entry::MediaInfo(Entry::Video { 12, 4000 }) : Entry::NoMedia {}).id;
        turn();
        return id;
    }
    // The view's deferred rebuild and whatever it posts.
    void turn() { executor.runUntilIdle(); }
    void show()
    {
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        turn();
        driver.run(400);
    }
    // Lets every running animation end.
    void settle()
    {
        turn();
        driver.run(400);
        turn();
    }
    ScreenshotPreviewCard* front() const
    {
        const auto shown = view->cards();
        return shown.empty() ? nullptr : shown.back();
    }
    const Entry& entry(const Uuid& id) const { return *std::ranges::find(store.entries(), id, &Entry::id); }
};

TEST_F(ViewTest, TheNewestThreeFanOutBehindTheFrontCardAndTheCanvasStopsGrowingAtThree)
{
    show();
    const std::vector<QSize> canvases { { 321, 226 }, { 321, 247 }, { 321, 268 }, { 321, 268 } };
    std::vector<Uuid> ids;
    for (const QSize canvas : canvases) {
        ids.push_back(push());
        EXPECT_EQ(view->sizeHint(), canvas);
    }
    settle();
    const auto shown = view->cards();
    ASSERT_EQ(shown.size(), 3u);
    const std::vector<double> scales { 0.9, 0.95, 1 };
    const std::vector<double> opacities { 0.88, 0.94, 1 };
    const std::vector<double> rises { 42, 21, 0 };
    for (std::size_t index = 0; index < shown.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(shown[index]->entry().id, ids[index + 1]);
        const DSPresentation presentation = shown[index]->presentation();
        EXPECT_NEAR(presentation.scale, scales[index], 1e-9);
        EXPECT_NEAR(presentation.opacity, opacities[index], 1e-9);
        // Drawn about the bottom edge, so the offset makes up for the centre the scale is about.
        EXPECT_NEAR(presentation.offset.y(), -rises[index] + (scales[index] - 1) * 86, 1e-9);
        EXPECT_EQ(shown[index]->geometry(), QRect(30, 96, 260, 172)) << "every card keeps the bottom-centre slot";
    }
    // Newer cards lie above older ones.
    const auto children = view->children();
    EXPECT_LT(children.indexOf(shown[0]), children.indexOf(shown[1]));
    EXPECT_LT(children.indexOf(shown[1]), children.indexOf(shown[2]));
    EXPECT_EQ(view->card(ids.front()), nullptr) << "the oldest has left the pile";
}

TEST_F(ViewTest, TheStackFadesAndRisesIntoPlaceWhenItFirstAppears)
{
    push();
    auto* card = front();
    ASSERT_TRUE(card);
    EXPECT_FALSE(view->hasAppeared());
    EXPECT_DOUBLE_EQ(card->presentation().opacity, 0);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_TRUE(view->hasAppeared());
    EXPECT_DOUBLE_EQ(card->presentation().offset.y(), ScreenshotPreviewView::appearOffset);
    driver.run(100);
    EXPECT_GT(card->presentation().opacity, 0);
    EXPECT_LT(card->presentation().offset.y(), ScreenshotPreviewView::appearOffset);
    driver.run(300);
    EXPECT_DOUBLE_EQ(card->presentation().opacity, 1);
    EXPECT_DOUBLE_EQ(card->presentation().offset.y(), 0);
}

TEST_F(ViewTest, ThePanelGrowsAnimatedAboutItsBottomCentreAndShrinksAtOnceAfterTheDelay)
{
    push();
    show();
    push();
    auto* growth = view->panelFrame().resizeAnimation();
    ASSERT_TRUE(growth);
    EXPECT_EQ(growth->duration(), 180);
    EXPECT_EQ(growth->endValue().toRect(), QRect(400, 479, 321, 247));
    settle();
    EXPECT_EQ(panel->geometry(), QRect(400, 479, 321, 247));

    store.remove(store.entries().back().id);
    turn();
    EXPECT_EQ(panel->geometry(), QRect(400, 479, 321, 247)) << "the larger canvas stays while the card fades";
    advance(0.15);
    EXPECT_EQ(panel->geometry(), QRect(400, 479, 321, 247));
    advance(0.1);
    EXPECT_EQ(view->panelFrame().resizeAnimation(), nullptr) << "the shrink is a snap";
    EXPECT_EQ(panel->geometry(), QRect(400, 500, 321, 226));
}

TEST_F(ViewTest, AChangeWithinTheShrinkDelaySupersedesThePendingShrink)
{
    push();
    push();
    push();
    show();
    EXPECT_EQ(panel->geometry(), QRect(400, 458, 321, 268));
    store.remove(store.entries().back().id);
    turn();
    advance(0.1);
    store.remove(store.entries().back().id);
    turn();
    advance(0.15);
    EXPECT_EQ(panel->geometry(), QRect(400, 458, 321, 268)) << "the first shrink was superseded";
    advance(0.1);
    EXPECT_EQ(panel->geometry(), QRect(400, 500, 321, 226));
}

TEST_F(ViewTest, AFrameWithinTheToleranceIsLeftAndWithoutAWindowNothingMoves)
{
    push();
    show();
    view->panelFrame().syncPanelFrame({ 320.2, 225.6 }, true);
    EXPECT_EQ(view->panelFrame().resizeAnimation(), nullptr);
    EXPECT_EQ(panel->geometry(), QRect(400, 500, 321, 226));

    ScreenshotPreviewView alone(store, presentation, {}, { .controls = services(), .notifications = &notifications, .preferences = preferences });
    alone.panelFrame().syncPanelFrame({ 576, 268 }, false);
    EXPECT_EQ(alone.panelFrame().panelWindow(), nullptr);
    EXPECT_EQ(panel->geometry(), QRect(400, 500, 321, 226));
}

TEST_F(ViewTest, UnderReducedMotionEveryChangeIsImmediateAndTheFrontCardDoesNotShrink)
{
    const auto reduced = test::fixedMotion(true);
    LiquidControlServices controls = services();
    controls.motion = reduced.get();
    ScreenshotPreviewView still(store, presentation, { .onHoverChange = [](bool) {} },
        { .controls = controls, .notifications = &notifications, .preferences = preferences, .localizer = &english,
            .mouseLocation = [this] { return pointer; } });
    still.setGeometry(400, 500, 321, 226);
    push();
    still.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&still));
    turn();
    auto* card = still.cards().back();
    EXPECT_DOUBLE_EQ(card->presentation().offset.y(), 0) << "no drop before appearing";
    push();
    EXPECT_EQ(still.panelFrame().resizeAnimation(), nullptr);
    EXPECT_EQ(still.geometry(), QRect(400, 479, 321, 247));
    EXPECT_NEAR(still.cards().front()->presentation().scale, 0.95, 1e-9) << "no stack motion";

    pointer = QRectF(still.cards().back()->mapToGlobal(QPoint(0, 0)), QSizeF(260, 172)).center();
    advance(0.1);
    turn();
    ASSERT_TRUE(still.isHovered());
    EXPECT_TRUE(still.cards().back()->actionOverlay().isPresented());
    EXPECT_DOUBLE_EQ(still.cards().back()->presentation().scale, 1);

    store.remove(store.entries().back().id);
    turn();
    EXPECT_EQ(still.geometry(), QRect(400, 500, 321, 226)) << "no shrink delay";
}

TEST_F(ViewTest, TheBannerWidensThePanelAtOnceAndItsButtonOpensTheSettings)
{
    push();
    show();
    presentation.shortcutPermissionStatus.set(Status::accessibilityDenied);
    turn();
    EXPECT_EQ(view->sizeHint(), QSize(576, 226));
    auto* resize = view->panelFrame().resizeAnimation();
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->endValue().toRect(), QRect(273, 500, 576, 226)) << "centred where the panel was, bottom kept";
    settle();
    ASSERT_TRUE(view->bannerStack());
    EXPECT_EQ(view->bannerStack()->objectName(), "screenshotPreview_bannerStack");
    EXPECT_EQ(view->bannerStack()->geometry().topLeft(), QPoint(18, 4));
    EXPECT_EQ(view->bannerStack()->width(), 540);
    auto* banner = view->findChild<QWidget*>("screenshotPreview_shortcutPermissionBanner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->toolTip(), "Open Settings to grant Accessibility access.");
    auto* button = view->findChild<DSButton*>("screenshotPreview_shortcutPermissionBannerButton");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(settingsOpened, 1);
    const auto siblings = view->children();
    EXPECT_GT(siblings.indexOf(view->bannerStack()), siblings.indexOf(front())) << "over every card";

    presentation.shortcutPermissionStatus.set(Status::backgroundShortcutFallback);
    turn();
    EXPECT_EQ(view->bannerStack(), nullptr);
    settle();
    EXPECT_EQ(panel->geometry(), QRect(400, 500, 321, 226));
}

TEST_F(ViewTest, OnlyTheFrontCardReportsThePointerAndItsFrame)
{
    push();
    const Uuid newest = push();
    show();
    auto* card = front();
    ASSERT_TRUE(card);
    const auto reporters = view->findChildren<QWidget*>("screenshotPreview_hitFrameReporter");
    ASSERT_EQ(reporters.size(), 1);
    EXPECT_EQ(reporters.front()->parentWidget(), card);
    ASSERT_FALSE(frames.empty());
    const QRect global(card->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_EQ(frames.back(), (Rect { double(global.x()), double(global.y()), double(global.width()), double(global.height()) }));

    pointer = QRectF(global).center();
    advance(0.1);
    turn();
    EXPECT_EQ(hovers, std::vector<bool> { true });
    EXPECT_TRUE(view->isHovered());
    EXPECT_TRUE(card->actionOverlay().isPresented());
    EXPECT_FALSE(view->cards().front()->actionOverlay().isPresented());

    // Reports that name a card other than the front one go nowhere.
    const auto older = store.entries().front().id;
    view->handleCardHoverChange(false, older);
    view->handleShortcutHitFrameChange(QRectF(0, 0, 5, 5), older);
    EXPECT_EQ(hovers.size(), 1u);
    EXPECT_TRUE(view->isHovered());
    EXPECT_EQ(frames.back()->width, 260);
    EXPECT_EQ(entry(newest).id, newest);
}

TEST_F(ViewTest, ANewResetTokenNoActiveCardAndDisappearingEachDropTheHoverAndTheFrame)
{
    push();
    show();
    pointer = QRectF(front()->mapToGlobal(QPoint(0, 0)), QSizeF(260, 172)).center();
    advance(0.1);
    turn();
    ASSERT_TRUE(view->isHovered());
    hovers.clear();
    frames.clear();

    presentation.previewHoverResetToken.set(Uuid::random());
    turn();
    ASSERT_GE(hovers.size(), 2u);
    EXPECT_EQ(hovers[0], false);
    EXPECT_EQ(frames.front(), std::nullopt);
    // The reporter starts afresh with the new token: the resting pointer counts again.
    EXPECT_EQ(hovers.back(), true);
    EXPECT_TRUE(frames.back().has_value());
    EXPECT_TRUE(view->isHovered());

    // Copying puts a check mark on the card; a card that stops being active takes it away.
    notifications.post(ScreenshotPreviewOutputCoordinator::didCopyNotification,
        ScreenshotPreviewCopyOutcome { .entryID = store.entries().back().id.string(), .autoDismiss = false });
    turn();
    ASSERT_TRUE(view->feedback().copiedEntryID);
    hovers.clear();
    frames.clear();
    store.remove(store.entries().back().id);
    turn();
    EXPECT_EQ(hovers.front(), false);
    EXPECT_EQ(frames.front(), std::nullopt);
    EXPECT_FALSE(view->isHovered());
    EXPECT_EQ(view->feedback(), ScreenshotPreviewFeedback::States {});
    EXPECT_EQ(view->panelFrame().displayedStackCanvasSize(), std::nullopt);

    push();
    settle();
    hovers.clear();
    frames.clear();
    panel->hide();
    turn();
    EXPECT_EQ(hovers.front(), false);
    EXPECT_EQ(frames.front(), std::nullopt);
}

TEST_F(ViewTest, OnlyTheFrontCardOpensOnADoubleClickAndNotWhileSaving)
{
    const Uuid older = push();
    const Uuid newest = push();
    show();
    view->handleCardDoubleTap(entry(older));
    EXPECT_TRUE(calls.empty());
    doubleClick(*front(), QPoint(130, 100));
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, Uuid>> { { "edit", newest } }));

    calls.clear();
    presentation.saveInFlight.set(true);
    turn();
    view->handleCardDoubleTap(entry(newest));
    view->edit(entry(newest));
    view->save(entry(newest));
    view->copy(entry(newest));
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, Uuid>> { { "copy", newest } })) << "copying is never held back";
}

TEST_F(ViewTest, TheCardsAccessibilityActionsFollowTheKindAndTheTextRecognitionPreference)
{
    struct Case {
        const char* name;
        MediaKind kind;
        bool textRecognition;
        QStringList actions;
    };
    const std::vector<Case> cases {
        { "screenshot", MediaKind::screenshot, true, { "Edit", "Save", "Close", "Copy", "Copy text" } },
        { "screenshot, recognition off", MediaKind::screenshot, false, { "Edit", "Save", "Close", "Copy" } },
        { "recording", MediaKind::video, true, { "Edit", "Save", "Close" } },
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->set(AppPreferences::screenshotTextRecognitionEnabledKey, c.textRecognition);
        const Uuid id = push(c.kind);
        settle();
        const auto* actions = PreviewCardAccessibilityActions::find(*front());
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->actionNames(), c.actions);
        EXPECT_EQ(actions->label().toStdString(), c.kind == MediaKind::screenshot ? "Screenshot preview" : "Video preview");
        calls.clear();
        EXPECT_TRUE(actions->perform("Save"));
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, Uuid>> { { "save", id } }));
        if (view->cards().size() > 1) {
            const auto* behind = PreviewCardAccessibilityActions::find(*view->cards().front());
            EXPECT_TRUE(behind->actionNames().isEmpty()) << "a card behind is hidden from assistive technology";
        }
    }
}

TEST_F(ViewTest, TheFrontScreenshotShowsItsCopyAndLeavesAndTheCopyTextButtonShowsItsOutcome)
{
    const Uuid card = push();
    show();
    pointer = QRectF(front()->mapToGlobal(QPoint(0, 0)), QSizeF(260, 172)).center();
    advance(0.1);
    settle();
    auto& overlay = front()->actionOverlay();
    ASSERT_TRUE(overlay.copyTextButton());
    QTest::mouseClick(overlay.copyTextButton(), Qt::LeftButton, {}, overlay.copyTextButton()->rect().center());
    turn();
    EXPECT_TRUE(overlay.copyTextButton()->content().isLoading);
    QTest::mouseClick(overlay.copyTextButton(), Qt::LeftButton, {}, overlay.copyTextButton()->rect().center());
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, Uuid>> { { "copy text", card } })) << "one recognition at a time";
    notifications.post(ScreenshotPreviewTextRecognitionCoordinator::didFinishTextRecognitionNotification,
        ScreenshotPreviewTextRecognitionOutcome { .entryID = card.string(), .noTextFound = true });
    turn();
    EXPECT_FALSE(overlay.copyTextButton()->content().isLoading);
    EXPECT_TRUE(overlay.textBubble().isPresented());
    EXPECT_EQ(overlay.textBubble().text(), "No text");
    advance(0.85);
    EXPECT_FALSE(overlay.textBubble().isPresented());

    notifications.post(ScreenshotPreviewOutputCoordinator::didCopyNotification,
        ScreenshotPreviewCopyOutcome { .entryID = card.string(), .autoDismiss = true });
    turn();
    EXPECT_EQ(overlay.labelButtons().front()->content().systemName, "checkmark");
    advance(0.4);
    EXPECT_EQ(calls.back(), (std::pair<std::string, Uuid> { "dismiss", card }));
    EXPECT_TRUE(store.entries().empty());
}

}
}
