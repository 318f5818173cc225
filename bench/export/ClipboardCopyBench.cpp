// The Copy button on a 2880 × 1800 screenshot through the real image exporter: the call itself (the
// folder, its pruning, the snapshot and the start; goal 5 ms median), the main-thread work once the
// picture is rendered (the result and the clipboard write; goal 10 ms) and the whole copy up to the
// clipboard write (goal 1.5 s). The preview's copy of a 5760 × 3240 capture: the payload (trim, sRGB
// render, PNG, TIFF and file; goal 1.5 s median on one core) and copyScreenshotToClipboard placing its
// promise (goal 5 ms). Pinned to one core, the call shares it with the preparation it starts, which
// the scheduler may run first; the call itself is measured with a second core free for the pool.
#include "bench/export/ExportBenchSupport.h"

#include "app/editor/export/clipboard/EditorClipboardPayload.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/screenshot/TextClipboard.h"
#include "app/screenshots/output/PreviewPasteboard.h"
#include "app/screenshots/output/ScreenshotClipboardDataProvider.h"
#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"
#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/render/export/image/ImageExporter.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kestrovane;

namespace {

QImage screenshot()
{
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 236));
    QPainter painter(&image);
    for (int row = 0; row < 60; ++row)
        painter.fillRect(80, 40 + row * 29, 1200 + (row * 97) % 1500, 14, QColor(40 + row, 60, 90));
    return image;
}

class CountingClipboard final : public TextClipboard {
public:
    bool replaceText(const std::string&) override { return true; }
    void replaceImage(const EditorClipboardPayload& payload) override { bytes += payload.pngData.size(); ++writes; }
    std::size_t bytes = 0;
    int writes = 0;
};

// An editor on the system clock whose copies render on a real worker pool and land in the bench folder.
struct CopyBench {
    SystemClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 2 };
    std::shared_ptr<CountingClipboard> clipboard = std::make_shared<CountingClipboard>();
    std::shared_ptr<EditorViewModel> editor;

    CopyBench()
    {
        bench::prepareExportEnvironment();
        EditorViewModel::Services services;
        services.userDefaults = UserDefaults::suite("clipboard-bench");
        services.mainExecutor = &main;
        services.makeDraftAutosaver = [this] { return EditDraftAutosaver::create({}, { &main, [](std::function<void()> work) { work(); } }); };
        services.runInBackground = [this](std::function<void()> work) { pool.submit(std::move(work)); };
        services.textClipboard = clipboard;
        services.temporaryDirectory = bench::benchFolder();
        services.makeImageExporter = ImageExporter::factory({ .main = &main, .pool = &pool });
        Project project(*Url::fromString("file:///screenshots/shot.png"), 0, bench::NoStoredPreferences());
        project.mediaKind = MediaKind::screenshot;
        project.look = bench::styledCardLook();
        editor = EditorViewModel::make(project, Uuid::random(), std::nullopt, false, false, false, services);
        editor->sourceImage.set(std::make_shared<const QImage>(screenshot()));
        main.runUntilIdle();
    }

    // Turns the main executor until the copy has written the clipboard; the time spent in main-thread
    // tasks is added to `mainThreadSeconds`.
    void finish(double& mainThreadSeconds)
    {
        const int writes = clipboard->writes;
        while (clipboard->writes == writes && *editor->exports().isCopyingToClipboard()) {
            const auto start = std::chrono::steady_clock::now();
            const bool ran = main.runUntilIdle() > 0;
            if (ran)
                mainThreadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

void copyCall(benchmark::State& state)
{
    CopyBench bench;
    double mainThreadSeconds = 0;
    for (auto _ : state) {
        if (!bench.editor->exports().copyToClipboard(nullptr))
            state.SkipWithError("the copy did not start");
        state.PauseTiming();
        bench.finish(mainThreadSeconds);
        state.ResumeTiming();
    }
}

void mainThreadAfterRender(benchmark::State& state)
{
    CopyBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.editor->exports().copyToClipboard(nullptr);
        state.ResumeTiming();
        double mainThreadSeconds = 0;
        bench.finish(mainThreadSeconds);
        state.SetIterationTime(mainThreadSeconds);
    }
}

void wholeCopy(benchmark::State& state)
{
    CopyBench bench;
    double mainThreadSeconds = 0;
    for (auto _ : state) {
        bench.editor->exports().copyToClipboard(nullptr);
        bench.finish(mainThreadSeconds);
    }
    state.counters["pngBytes"] = static_cast<double>(bench.clipboard->bytes) / static_cast<double>(std::max(bench.clipboard->writes, 1));
}

// A capture of a 5760 × 3240 display: text lines on a light background, with a transparent border to
// trim.
QImage largeCapture()
{
    QImage image(5760, 3240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(24, 24, 5712, 3192, QColor(240, 240, 236));
    for (int row = 0; row < 100; ++row)
        painter.fillRect(160, 80 + row * 31, 2400 + (row * 197) % 3000, 16, QColor(40 + row, 60, 90));
    return image;
}

void previewPayload(benchmark::State& state)
{
    bench::prepareExportEnvironment();
    const QImage capture = largeCapture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto trimmed = ScreenshotClipboardPayloadFactory::trimmed({ capture, std::nullopt });
        const auto payload = ScreenshotClipboardPayloadFactory::make(
            trimmed, { .sourcePixelScale = 2, .filenameBase = "Bench capture", .temporaryDirectory = bench::benchFolder(), .now = Iso8601::now() });
        bytes = payload.pngData.size();
    }
    state.counters["pngBytes"] = static_cast<double>(bytes);
}

// A clipboard that takes every promise and serves nothing.
class PromiseTakingPasteboard final : public PreviewPasteboard {
public:
    void clearContents() override { promised.reset(); }
    bool writeText(const std::string&) override { return true; }
    bool writePromisedItem(std::shared_ptr<ScreenshotClipboardDataProvider> provider) override
    {
        promised = std::move(provider);
        return true;
    }
    bool writeItem(const EditorClipboardPayload&) override { return true; }
    bool writePng(const std::string&) override { return true; }
    std::shared_ptr<ScreenshotClipboardDataProvider> promised;
};

void previewCopyCall(benchmark::State& state)
{
    bench::prepareExportEnvironment();
    SystemClock clock;
    MainExecutor main { clock };
    NotificationCenter notifications { main };
    WorkerPool pool { 1 };
    ScreenshotPreviewStackStore store;
    PromiseTakingPasteboard pasteboard;
    const auto preferences = UserDefaults::suite("clipboard-bench");
    Project project(*Url::fromString("file:///screenshots/shot.mov"), 0, bench::NoStoredPreferences());
    project.mediaKind = MediaKind::screenshot;
    project.name = "Bench capture";
    const auto picture = std::make_shared<const QImage>(largeCapture());
    const auto entry = store.push(picture, picture, project, ScreenshotPreviewStackStore::Entry::NoMedia {});
    const auto coordinator = ScreenshotPreviewOutputCoordinator::make({
        .stackStore = store,
        .presentError = [](const std::string&) { },
        .preferences = *preferences,
        .pasteboard = pasteboard,
        .mainExecutor = main,
        .workers = pool,
        .notifications = notifications,
        .temporaryDirectory = bench::benchFolder(),
    });
    for (auto _ : state) {
        coordinator->copyScreenshotToClipboard(entry);
        state.PauseTiming();
        // The background preparation ends before the next copy.
        if (!pasteboard.promised)
            state.SkipWithError("the promise was not placed");
        else
            pasteboard.promised->payload();
        main.runUntilIdle();
        state.ResumeTiming();
    }
}

}

BENCHMARK(previewPayload)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(previewCopyCall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(copyCall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(mainThreadAfterRender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(wholeCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
