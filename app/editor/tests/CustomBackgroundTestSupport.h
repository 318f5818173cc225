#pragma once

#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {

inline const std::string protectionRefused = "Wait for the current save or export to finish, then try again.";

// An editor whose window is on record in a window store of its own, so that the pictures it selects
// are really protected in the process's registry, with the alerts it shows kept in order.
struct BackgroundFixture {
    EditorSurroundings surroundings;
    TemporaryDirectory folder;
    EditorWindowStore windowStore { nullptr };
    Uuid sessionID = Uuid::random();
    std::vector<std::string> alerts;
    std::vector<ExportOutputPathRegistry::Lease> exports;

    // The protections are process-wide and name files by identity: left behind, they would refuse a
    // later test's file that happens to reuse an inode.
    ~BackgroundFixture()
    {
        if (auto window = windowStore.removeController(sessionID))
            EditorWindowStore::releaseInputProtectionLeases(window->inputProtectionLeases);
        for (const auto& lease : exports)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); });
    }

    // A picture of the given width; `readable` false writes bytes that are no picture.
    Url picture(const std::string& name, int width = 8, bool readable = true)
    {
        if (!readable)
            return fileURL(folder.write(name, "no picture here"));
        QImage image(width, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        const auto path = folder / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return fileURL(path);
    }

    std::shared_ptr<EditorViewModel> open(const std::vector<Url>& listed, std::optional<Url> selected = std::nullopt)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.look.canvasBackgroundMode = CanvasBackgroundMode::image;
        project.look.canvasCustomBackgroundURLs = listed;
        project.look.canvasCustomBackgroundURL = std::move(selected);
        auto services = surroundings.services();
        services.windowStore = &windowStore;
        services.presentError = [this](const std::string& message) { alerts.push_back(message); };
        windowStore.registerController(sessionID, { .projectSaveQueueID = surroundings.saveQueueID });
        return EditorViewModel::make(std::move(project), surroundings.saveQueueID, sessionID, false, false, true, std::move(services));
    }

    // An export writing to the file, which no editor may then take as its input.
    void exportTo(const Url& url)
    {
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(url); });
        ASSERT_TRUE(lease);
        exports.push_back(*lease);
    }

    void settle()
    {
        surroundings.clock.advance(0.36);
        surroundings.executor.runUntilIdle();
    }

    int cachedWidth(const EditorViewModel& editor) const
    {
        return editor.look().cachedCustomBackgroundImage() ? editor.look().cachedCustomBackgroundImage()->width() : 0;
    }
};

}
