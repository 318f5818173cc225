#pragma once

#include "app/model/look/ProjectLook.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class ExtentImage;
class MainExecutor;
struct Project;

// The picture behind a screenshot's card when its background is a picture (a preset or the person's
// own picture, the blurred screenshot, a mesh gradient): the export's own background made at the card's
// pixel size, so the canvas shows what the exported picture will. A picture is made off the main thread
// from copies of its inputs, one render at a time: inputs that change while one runs wait in its place
// (only the latest), and a picture of inputs that are no longer the latest is dropped. Until the new
// picture is there the last one made stands in. The blurred screenshot takes long at the card's size, so
// new inputs are first made at a quarter of it (with the blur scaled alike), shown stretched, and then in
// full; newer inputs drop both renders still waiting for the older ones, and their quick picture is
// made beside a full render of older inputs still running instead of after it. Main thread only.
class PreviewScreenshotBackground {
public:
    // Runs one render off the main thread.
    using RunInBackground = std::function<void(std::function<void()>)>;

    // `onPicture` runs on the main thread each time a new picture is kept; never after destruction.
    PreviewScreenshotBackground(MainExecutor&, RunInBackground, std::function<void()> onPicture);
    ~PreviewScreenshotBackground();
    PreviewScreenshotBackground(const PreviewScreenshotBackground&) = delete;
    PreviewScreenshotBackground& operator=(const PreviewScreenshotBackground&) = delete;

    // Whether the mode is drawn as a picture; the other modes are fills the canvas paints itself.
    static bool isPicture(CanvasBackgroundMode);

    // The background of a card of `pixelSize` pixels standing for an exported canvas `exportWidth`
    // pixels wide, as far as it is made: new inputs start a render and answer the last picture made;
    // null when none is made yet or none can be made of them.
    const QImage& picture(const Project&, const QImage& source, QSize pixelSize, double exportWidth);
    // Forgets the picture and the inputs, as when the background is no longer a picture.
    void clear();
    bool isRendering() const { return !m_running.empty(); }

    // The background itself, on the calling thread. The blurred screenshot is made from `source` in
    // the render's pixel format; the other kinds do not read it.
    static QImage render(const Project&, const ExtentImage& source, QSize pixelSize, double exportWidth);

private:
    struct Key {
        CanvasBackgroundMode mode = CanvasBackgroundMode::solid;
        RGBAColor colour;
        CanvasBackgroundPreset preset = CanvasBackgroundPreset::shadow6;
        std::optional<Url> customPicture;
        double blurRadius = 0;
        std::optional<CanvasMeshGradient> mesh;
        qint64 source = 0;
        QSize pixelSize;
        double exportWidth = 0;

        bool operator==(const Key&) const = default;
    };
    // What one render reads, copied on the main thread and never changed after.
    struct Request {
        std::uint64_t generation = 0;
        Key key;
        // The part of the card's pixel size the picture is made at.
        double scale = 1;
        std::shared_ptr<const Project> project;
        QImage source;
    };
    // The source in the render's pixel format, converted once per source.
    struct ConvertedSource {
        qint64 key = 0;
        QImage pixels;
    };

    // A render running: its generation, and whether at full size.
    struct Running {
        std::uint64_t generation = 0;
        bool full = true;
    };

    // The renders of new inputs, in the order they run.
    static std::vector<Request> passes(Request);
    // Starts the renders that wait as far as they may run now: one at a time, but for a quick pass,
    // which runs beside a full render of older inputs.
    void startWaiting();
    void start(Request);
    void finish(Running, std::optional<ConvertedSource>, QImage picture);

    MainExecutor& m_executor;
    RunInBackground m_runInBackground;
    std::function<void()> m_onPicture;
    std::optional<Key> m_key;
    std::uint64_t m_generation = 0;
    // The renders running.
    std::vector<Running> m_running;
    std::vector<Request> m_waiting;
    std::optional<ConvertedSource> m_converted;
    QImage m_picture;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
