#include "app/ui/export/ExportStartRefusal.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

TEST(ExportStartRefusal, TheFirstFailingCheckNamesItsReasonAndNothingIsHeld)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool saveRunning;
        bool exportRunning;
        bool imageDecoded;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases {
        { "a video may start", MediaKind::video, false, false, false, std::nullopt },
        { "a decoded screenshot may start", MediaKind::screenshot, false, false, true, std::nullopt },
        { "a project save runs", MediaKind::video, true, false, false, "Wait for the current save or export to finish, then try again." },
        { "the save comes before the busy check", MediaKind::screenshot, true, true, false,
            "Wait for the current save or export to finish, then try again." },
        { "a video export runs", MediaKind::video, false, true, false, "Another export is already in progress." },
        { "an image export runs", MediaKind::screenshot, false, true, true, "Another export is already in progress." },
        { "the busy check comes before the image", MediaKind::screenshot, false, true, false, "Another export is already in progress." },
        { "a screenshot not decoded yet", MediaKind::screenshot, false, false, false, "Image not loaded yet. Wait a moment and try again." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Taken before the surroundings' own folders are in place: a save's writer reaches it too.
        isolatedRecoveryLease();
        SavingSurroundings saving;
        Project project = makeProject(*saving.surroundings.preferences.defaults);
        project.mediaKind = entry.mediaKind;
        auto editor = saving.open(std::move(project));
        editor->sourceImage.set(entry.imageDecoded ? std::make_shared<const QImage>(8, 8, QImage::Format_ARGB32_Premultiplied) : nullptr);
        if (entry.saveRunning)
            saving.startSave(*editor);
        auto& exports = editor->exports();
        if (entry.exportRunning) {
            if (entry.mediaKind == MediaKind::screenshot)
                ASSERT_TRUE(exports.imageExportOwnership().begin(ImageExportOwner::automation(7)));
            else
                ASSERT_TRUE(exports.videoExportOwnership().begin(VideoExportOwner::automation(7)));
        }
        const auto imageBefore = exports.imageExportOwnership();
        const auto videoBefore = exports.videoExportOwnership();
        EXPECT_EQ(exportStartRefusal(*editor, nullptr), entry.refusal);
        EXPECT_EQ(exports.imageExportOwnership(), imageBefore) << "no lease taken or given back";
        EXPECT_EQ(exports.videoExportOwnership(), videoBefore);
        saving.settle();
    }
}

TEST(ExportStartRefusal, RecoveryStorageNotReadyComesFirst)
{
    isolatedRecoveryLease();
    SavingSurroundings saving;
    auto editor = saving.open(makeProject(*saving.surroundings.preferences.defaults));
    saving.startSave(*editor);
    TemporaryDirectory storage;
    // Never started: the start-up is still to come.
    SharedRecoveryProcessLease lease(storage.path(), "recovery.lock", FileSystem::real());
    EXPECT_EQ(exportStartRefusal(*editor, &lease), "Kestrovane is still starting up. Try again in a moment.");
    saving.settle();
}
