#include "app/ui/preview/ScreenshotPreviewCardView.h"

#include "app/screenshots/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/ScreenshotPreviewStackStore.h"
#include "app/screenshots/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "app/ui/preview/ScreenshotPreviewControls.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::screenshotPreviewCardViewTests {

namespace {

using Entry = ScreenshotPreviewStackStore::Entry;

// The card view in a window of its own, with its reports recorded.
struct CardViewTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_preview_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    test::TemporaryDirectory folder;
    UserDefaults preferences { folder / "preferences.json" };
    ScreenshotPreviewStackStore store;
    ScreenshotPreviewPresentationState presentation;
    std::vector<std::pair<std::string, Uuid>> actions;
    std::vector<std::optional<Rect>> hitFrames;
    std::unique_ptr<ScreenshotPreviewCardView> view;

    void SetUp() override
    {
        auto record = [this](const char* action) { return [this, action](const Entry& entry) { actions.emplace_back(action, entry.id); }; };
        view = std::make_unique<ScreenshotPreviewCardView>(store, presentation,
            ScreenshotPreviewCardView::Callbacks {
                .onHoverChange = [](bool) { },
                .onShortcutHitFrameChange = [this](const std::optional<Rect>& frame) { hitFrames.push_back(frame); },
                .onCopy = record("copy"),
                .onCopyText = record("copy text"),
                .onSave = record("save"),
                .onEdit = record("edit"),
                .onDismiss = [this](const Uuid& id) { actions.emplace_back("close", id); },
            },
            [](const QRect& global) {
                return Rect { static_cast<double>(global.x()), static_cast<double>(global.y()), static_cast<double>(global.width()),
                    static_cast<double>(global.height()) };
            });
    }
    Uuid push()
    {
        QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkGreen);
        const auto picture = std::make_shared<const QImage>(image);
        return store.push(picture, picture, Project(Url::fileUrl((folder / "take.mov").string()), 1, preferences), Entry::NoMedia {}).id;
    }
    // The controls' animations end with the view, and the application's timers stop before it goes.
    void TearDown() override
    {
        view.reset();
        settle();
    }
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
};

}

TEST_F(CardViewTest, EachActionIsForTheCardInFront)
{
    push();
    const auto front = push();
    view->resize(view->sizeHint());
    view->show();
    settle();
    for (const auto* button : { "screenshotPreview_copy", "screenshotPreview_copyText", "screenshotPreview_save", "screenshotPreview_edit",
             "screenshotPreview_close" }) {
        auto* found = view->findChild<QAbstractButton*>(button);
        ASSERT_TRUE(found) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }
    const std::vector<std::pair<std::string, Uuid>> expected {
        { "copy", front }, { "copy text", front }, { "save", front }, { "edit", front }, { "close", front }
    };
    EXPECT_EQ(actions, expected);
}

TEST_F(CardViewTest, TheCopyTextButtonSpinsUntilTheOutcomeAndShowsItForAMoment)
{
    struct Case {
        const char* name;
        ScreenshotPreviewTextRecognitionOutcome outcome;
        const char* symbol;
        std::optional<QString> bubble;
    };
    const std::vector<Case> cases {
        { "copied", { .copied = true }, "checkmark", std::nullopt },
        { "no text", { .noTextFound = true }, "text.viewfinder", QString("No text") },
        { "unreadable", { .textUnavailable = true }, "text.viewfinder", QString("Couldn’t read text") },
    };
    Project project(Url::fileUrl((folder / "take.mov").string()), 1, preferences);
    project.mediaKind = MediaKind::screenshot;
    QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    const auto picture = std::make_shared<const QImage>(image);
    const auto card = store.push(picture, picture, project, Entry::NoMedia {}).id;
    view->resize(view->sizeHint());
    view->show();
    settle();
    auto* button = view->findChild<PreviewCornerIconButton*>("screenshotPreview_copyText");
    auto* bubble = view->findChild<QLabel*>("screenshotPreview_copyTextBubble");
    ASSERT_TRUE(button && bubble);
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->content().isLoading);
        EXPECT_TRUE(button->content().isDisabled);
        // A second request while the first runs goes nowhere.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(actions, (std::vector<std::pair<std::string, Uuid>> { { "copy text", card } }));

        c.outcome.entryID = card.string();
        NotificationCenter::defaultCenter().post(ScreenshotPreviewTextRecognitionCoordinator::didFinishTextRecognitionNotification, c.outcome);
        MainExecutor::shared().runUntilIdle();
        EXPECT_FALSE(button->content().isLoading);
        EXPECT_EQ(button->content().systemName, c.symbol);
        EXPECT_EQ(bubble->isVisible(), c.bubble.has_value());
        EXPECT_EQ(button->content().suppressesTooltip, c.bubble.has_value());
        if (c.bubble)
            EXPECT_EQ(bubble->text(), *c.bubble);
        QTest::qWait(1000);
        EXPECT_EQ(button->content().systemName, "text.viewfinder");
        EXPECT_FALSE(bubble->isVisible());
    }
}

TEST_F(CardViewTest, TheCanvasFollowsTheStackAndTheHitFrameTheCard)
{
    EXPECT_EQ(view->sizeHint(), QSize(321, 226));
    push();
    push();
    settle();
    EXPECT_EQ(view->sizeHint(), QSize(321, 247));
    presentation.shortcutPermissionStatus.set(ScreenshotPreviewPresentationState::ShortcutPermissionStatus::accessibilityDenied);
    EXPECT_EQ(view->sizeHint(), QSize(576, 247));

    view->resize(view->sizeHint());
    view->show();
    settle();
    ASSERT_FALSE(hitFrames.empty());
    const auto* card = view->findChild<QWidget*>("screenshotPreview_card");
    ASSERT_TRUE(card);
    const QRect global(card->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_EQ(hitFrames.back(), (Rect { static_cast<double>(global.x()), static_cast<double>(global.y()), static_cast<double>(global.width()),
                                    static_cast<double>(global.height()) }));
    // The last card leaves: no frame any more.
    store.setEntries({});
    store.setActiveID(std::nullopt);
    settle();
    EXPECT_EQ(hitFrames.back(), std::nullopt);
}

}
