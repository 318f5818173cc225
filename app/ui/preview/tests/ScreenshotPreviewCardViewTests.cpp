#include "app/ui/preview/ScreenshotPreviewCardView.h"

#include "app/screenshots/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/ScreenshotPreviewStackStore.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QAbstractButton>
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
