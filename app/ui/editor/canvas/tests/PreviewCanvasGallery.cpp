// The preview canvas over an editor of a generated screenshot (or, with --video, of a generated clip),
// in a window of its own, for looking at it and driving it by hand under a display server (xdotool).
// With --window the screenshot is a window capture with transparent surroundings, a glass border and
// its shadow.
// Keys: 0 automatic aspect, 1 16:9, 2 1:1, 3 4:3, 4 9:16, 5 3:4, 6 4:5; c turns the crop tool on and
// off; b the border; s the shadow; r toggles reduced motion; d steps through the device frames (none,
// MacBook, iPad, iPhone, the flat iPhone, dark browser, light desktop); t through the tilts; f flattens
// a tilted frame and back; i switches fill and fit; a, e and m choose the arrow, rectangle and mosaic
// tools (the mosaic with one selected region) and back, w the text tool (a click types on the canvas), x selects the arrow and back. Dragging with a
// drawing tool shows its creation preview, with Shift the constraint badge, through stand-in handlers. Each layout is printed as
// "canvas <w>x<h> content <w>x<h> radius <card radius>". Not part of the application.
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/canvas/PreviewCanvas.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <QLineEdit>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace kestrovane::previewCanvasGallery {

class Keys final : public QObject {
public:
    Keys(EditorViewModel& editor, PreviewCanvas& canvas)
        : m_editor(editor)
        , m_canvas(canvas)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Keys typed into a text field (the canvas's inline text) are the field's.
        if (event->type() != QEvent::KeyPress || qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            return false;
        const auto text = static_cast<QKeyEvent*>(event)->text();
        constexpr ExportPreset presets[] = { ExportPreset::automatic, ExportPreset::wide16x9, ExportPreset::square1x1, ExportPreset::classic4x3,
            ExportPreset::vertical9x16, ExportPreset::tall3x4, ExportPreset::portrait4x5 };
        if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') {
            m_editor.look().exportPreset().set(presets[text[0].unicode() - '0']);
        } else if (text == "c") {
            m_editor.activeDrawTool.set(*m_editor.activeDrawTool == DrawTool::crop ? std::nullopt : std::optional(DrawTool::crop));
        } else if (text == "b") {
            m_editor.updateProject([](Project& project) { project.look.contentBorderEnabled = !project.look.contentBorderEnabled; });
        } else if (text == "s") {
            m_editor.updateProject([](Project& project) { project.look.contentShadowEnabled = !project.look.contentShadowEnabled; });
        } else if (text == "d") {
            constexpr DeviceFrameStyle styles[] = { DeviceFrameStyle::none, DeviceFrameStyle::macBook, DeviceFrameStyle::iPad, DeviceFrameStyle::iPhone,
                DeviceFrameStyle::iPhoneFlat, DeviceFrameStyle::browserDark, DeviceFrameStyle::desktopLight };
            m_style = (m_style + 1) % std::size(styles);
            m_editor.updateProject([&](Project& project) { project.look.deviceFrameStyle = styles[m_style]; });
        } else if (text == "t") {
            m_editor.updateProject([](Project& project) {
                project.look.deviceFrameTilt = static_cast<DeviceFrameTilt>((static_cast<int>(project.look.deviceFrameTilt) + 1) % 3);
            });
        } else if (text == "f") {
            // A tool chosen flattens a tilted mockup, as while annotating.
            m_editor.activeDrawTool.set(m_editor.activeDrawTool->has_value() ? std::nullopt : std::optional(DrawTool::select));
        } else if (text == "i") {
            m_editor.updateProject([](Project& project) {
                project.look.deviceFrameContentFit
                    = project.look.deviceFrameContentFit == DeviceFrameContentFit::fill ? DeviceFrameContentFit::fit : DeviceFrameContentFit::fill;
            });
        } else if (text == "a" || text == "e" || text == "m" || text == "w") {
            const DrawTool tool = text == "a" ? DrawTool::arrow : text == "e" ? DrawTool::rectangle : text == "w" ? DrawTool::text : DrawTool::mosaic;
            m_editor.activeDrawTool.set(*m_editor.activeDrawTool == tool ? std::nullopt : std::optional(tool));
            if (tool == DrawTool::mosaic) {
                m_editor.annotations().mosaicRegions().set({ { 0.55, 0.15, 0.3, 0.25 } });
                if (auto* annotations = m_canvas.findChild<AnnotationCanvasView*>("editorPreview_annotationCanvas"))
                    annotations->state().selectedMosaicIndex = 0;
            }
        } else if (text == "x") {
            const auto& selected = *m_editor.annotations().selectedAnnotationId();
            m_editor.annotations().selectAnnotation(selected ? std::nullopt : std::optional(m_editor.project->annotations.front().id),
                selected ? std::nullopt : std::optional(AnnotationSelectionOrigin::canvas));
        } else if (text == "r") {
            m_reduceMotion = !m_reduceMotion;
            m_canvas.setReduceMotionOverride(m_reduceMotion);
        } else {
            return false;
        }
        return true;
    }

private:
    EditorViewModel& m_editor;
    PreviewCanvas& m_canvas;
    bool m_reduceMotion = false;
    std::size_t m_style = 0;
};


}

int main(int argc, char** argv)
{
    using namespace kestrovane;
    using namespace kestrovane::test;
    QApplication application(argc, argv);
    const bool video = argc > 1 && std::strcmp(argv[1], "--video") == 0;
    const bool windowCapture = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    TemporaryDirectory folder;
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.mediaKind = video ? MediaKind::video : MediaKind::screenshot;
    project.look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
    project.look.canvasScale = 0.85;
    project.look.contentCornerRadius = 18;
    // An arrow over the picture, which a device frame draws inside its screen.
    project.annotations = { { .id = Uuid::random(), .kind = Annotation::Arrow { { 0.15, 0.7 }, { 0.45, 0.35 } }, .color = { 1, 0.2, 0.3, 1 },
        .lineWidth = 0.012 } };
    if (windowCapture) {
        project.isWindowCapture = true;
        project.windowCaptureSurface = { true, CodableRect { 0.1, 0.1, 0.8, 0.8 }, 0.03 };
        project.look.contentBorderEnabled = true;
        project.look.contentBorderStyle = ContentBorderStyle::glass;
        project.look.contentBorderWidth = 8;
        project.look.contentBorderColor = { 1, 1, 1, 0.55 };
        project.look.contentShadowEnabled = true;
        project.look.contentShadowOpacity = 0.45;
        project.look.contentShadowRadius = 18;
        project.look.contentShadowOffsetY = 8;
    }
    auto editor = surroundings.open(std::move(project));
    if (video) {
        const auto path = folder / "clip.mov";
        writeClip(path, { .width = 640, .height = 360, .frameTimes = evenFrameTimes(1, 10), .paint = [](std::size_t, RgbaPicture&) {} });
        if (const auto metrics = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), true).loadMetrics()) {
            editor->sourcePixelSize.set(metrics->size);
            editor->sourceAspectRatio.set(metrics->aspectRatio);
        }
        editor->hasCompletedInitialPreviewBootstrap.set(true);
    } else {
        QImage picture(1200, 750, QImage::Format_ARGB32);
        QPainter painter(&picture);
        if (windowCapture) {
            // The window's body inside transparent margins that hold its own faint shadow.
            picture.fill(Qt::transparent);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 40));
            painter.drawRoundedRect(QRectF(110, 95, 980, 600), 20, 20);
            painter.setBrush(QColor(246, 246, 242));
            painter.drawRoundedRect(QRectF(120, 75, 960, 600), 18, 18);
            painter.fillRect(120 + 18, 75, 960 - 36, 40, QColor(214, 214, 218));
            painter.fillRect(200, 160, 320, 140, QColor(48, 128, 192));
            painter.fillRect(560, 160, 440, 420, QColor(224, 128, 32));
        } else {
            picture.fill(QColor(48, 128, 192));
            painter.fillRect(600, 0, 600, 750, QColor(224, 128, 32));
            painter.fillRect(100, 100, 300, 120, Qt::white);
        }
        painter.end();
        const auto path = folder / "shot.png";
        picture.save(QString::fromStdString(path.string()));
        editor->sourceImage.set(std::make_shared<const QImage>(QString::fromStdString(path.string())));
        editor->sourcePixelSize.set(Size { 1200, 750 });
        editor->sourceAspectRatio.set(1.6);
    }

    QWidget window;
    window.setObjectName("previewCanvasGallery");
    window.setWindowTitle("Preview canvas");
    window.setStyleSheet("QWidget#previewCanvasGallery { background: #1c1c1e; }");
    KestrovaneAppearance::hostingView(&window);
    auto* canvas = new PreviewCanvas(editor, &window);
    canvas->setGeometry(24, 24, 1100, 700);
    window.resize(1148, 748);
    window.move(40, 40);
    previewCanvasGallery::Keys keys(*editor, *canvas);
    application.installEventFilter(&keys);
    const auto printed = editor->objectWillChange().connect([&] {
        QTimer::singleShot(50, [&] {
            const auto& layout = canvas->canvasLayout();
            std::printf("canvas %.1fx%.1f content %.1fx%.1f radius %.1f\n", layout.canvasSize.width, layout.canvasSize.height,
                layout.contentSize.width, layout.contentSize.height, canvas->presentedCardCornerRadius());
            std::fflush(stdout);
        });
    });
    window.show();

    QTimer executorTurns;
    QObject::connect(&executorTurns, &QTimer::timeout, [&] {
        surroundings.runBackgroundWork();
        surroundings.executor.runUntilIdle();
    });
    executorTurns.start(16);
    return application.exec();
}
