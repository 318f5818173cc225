#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "app/render/export/ExportSizeTrial.h"
#include "app/render/export/VideoExporter.h"
#include "app/render/export/tests/ExportRunTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::test {

// The export settings a case weighs, named for its trace.
struct SizeTrialChoice {
    std::string name;
    ExportFormat format = ExportFormat::mp4;
    ExportResolution resolution = ExportResolution::one;
    double qualityPercent = 0;

    std::string fileName() const { return name + (format == ExportFormat::gif ? ".gif" : ".mp4"); }
};

// A window of a document as people record one: a title bar, a side bar and lines of text, scrolled up
// by `scrolled` pixels.
inline void paintDocumentWindow(RgbaPicture& picture, int scrolled)
{
    fillRectangle(picture, 0, 0, picture.width, picture.height, 236, 236, 240);
    fillRectangle(picture, 0, 0, picture.width, 28, 60, 64, 72);
    fillRectangle(picture, 0, 28, 150, picture.height - 28, 214, 218, 226);
    for (int line = scrolled / 21; line < scrolled / 21 + (picture.height - 48) / 21 + 1; ++line) {
        const int top = 48 + line * 21 - scrolled;
        if (top < 28)
            continue;
        const int width = 180 + (line * 97) % 260;
        for (int word = 0; word < width; word += 34)
            fillRectangle(picture, 170 + word, top, 28 - (line + word) % 9, 9, 40, 40, 48);
        fillRectangle(picture, 16, top, 100 - (line * 13) % 40, 9, 90, 96, 110);
    }
}

// A size trial and the export it weighs, run on a private pool and main executor, their files in a
// temporary folder.
struct SizeTrialHarness {
    SizeTrialHarness() { isolatedRecoveryLease(); }

    std::optional<std::int64_t> estimate(const Project& project, const SizeTrialChoice& choice, double exportDuration)
    {
        ExportSizeTrial trial({ { &main, &pool }, folder / "scratch" });
        std::optional<std::optional<std::int64_t>> measured;
        trial.measure(project, ExportPreset::automatic, choice.format, scaleFactor(choice.resolution), choice.qualityPercent, exportDuration,
            [&](std::optional<std::int64_t> bytes) { measured = bytes; });
        EXPECT_TRUE(main.runUntil([&] { return measured.has_value(); }, 300));
        return measured ? *measured : std::nullopt;
    }

    // The size of the file the export writes; 0 when it failed (and the test fails, saying why).
    std::int64_t exportedBytes(const Project& project, const SizeTrialChoice& choice)
    {
        VideoExporter exporter({ &main, &pool });
        ExportOutcome outcome;
        const Url output = Url::fileUrl((folder / choice.fileName()).string());
        exporter.exportProject(project, ExportPreset::automatic, choice.format, scaleFactor(choice.resolution), choice.qualityPercent,
            choice.qualityPercent, 0, output, std::nullopt, nullptr, {}, {}, outcome.completion());
        EXPECT_TRUE(main.runUntil([&] { return outcome.calls > 0; }, 300));
        main.runUntilIdle();
        if (outcome.failure) {
            try {
                std::rethrow_exception(outcome.failure);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the export failed: " << error.what();
            }
        }
        return outcome.exported ? static_cast<std::int64_t>(std::filesystem::file_size(output.path())) : 0;
    }

    TemporaryDirectory folder;
    SystemClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 2 };
};

}
