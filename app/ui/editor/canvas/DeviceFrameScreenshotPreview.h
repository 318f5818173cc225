#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/coding/RGBAColor.h"
#include "app/ui/editor/canvas/DeviceFrameScreenshotResources.h"
#include "platform/image/GaussianBlur.h"
#include "platform/image/ProjectedImageRenderer.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace kestrovane {

class AnnotationCanvasView;
class EditorViewModel;

// The device-frame mockup of a screenshot on the canvas, drawn from its resources: the screenshot in
// the frame's screen (fitted on the style's backdrop, or filling it where the offsets put it), the
// mosaic over its regions, the committed annotations cut at the screen's edge (drawn by an annotation
// canvas of the editor's that shows committed annotations only, spanning the screen), the chrome over
// it all, and a drop shadow behind; tilted, the whole turns in perspective over the shadow of the turned
// outline. The flat mockup (the planar composite) is painted once into a picture at the target's
// pixel ratio and made again only when what it shows changes; a step of the tilt's animation only
// projects that picture and its shadow again. Drawn in canvas points; takes no input.
class DeviceFrameScreenshotPreview {
public:
    struct Inputs {
        QImage image;
        std::optional<QImage> pixelatedImage;
        std::vector<Rect> mosaicRegions;
        // The annotations the screen shows, the editor's: the picture is made again when they change.
        std::vector<Annotation> annotations;
        DeviceFrameScreenshotResources resources;
        DeviceFrameStyle style = DeviceFrameStyle::none;
        bool isFit = false;
        bool shadowEnabled = false;
        RGBAColor shadowColor;
        // The project's shadow blur and offset, in look units.
        double contentShadowRadius = 0;
        double contentShadowOffsetY = 0;
        std::optional<Uuid> excludedAnnotationId;
        DeviceFrameTilt tilt = DeviceFrameTilt::none;
        // The screenshot's animated rotate and flip: 1, 1 and 0 at rest.
        double transformScaleX = 1;
        double transformScaleY = 1;
        double transformAngle = 0;
    };

    // Without an editor the screen shows no annotations.
    explicit DeviceFrameScreenshotPreview(std::shared_ptr<EditorViewModel> = nullptr);
    ~DeviceFrameScreenshotPreview();
    DeviceFrameScreenshotPreview(const DeviceFrameScreenshotPreview&) = delete;
    DeviceFrameScreenshotPreview& operator=(const DeviceFrameScreenshotPreview&) = delete;

    // Derived values: the look scale min(frame side) / 300, the shadow's blur clamped to 0…80 and its
    // offset to −80…80 look units, and the shift the fill offsets give the picture (the content's
    // origin less the centred cover origin).
    static double lookScale(const Rect& frameRect);
    static double shadowRadius(const Inputs&);
    static double shadowOffsetY(const Inputs&);
    static Size fillShift(const Inputs&);
    // The colour behind a fitted screenshot.
    static RGBAColor screenBackdrop(DeviceFrameStyle);
    // The screen's outline in frame coordinates: square top corners for `bottomOnly`.
    static QPainterPath screenShape(const DeviceFrameLayout&);

    void setInputs(Inputs);
    const Inputs& inputs() const { return m_inputs; }
    // The canvas that draws the committed annotations in the screen, in the screen's own points; none
    // without an editor.
    const AnnotationCanvasView* annotationCanvas() const { return m_annotationCanvas.get(); }
    // Paints the mockup with the tilt at this progress (0 flat, 1 fully turned); the painter is in
    // canvas points.
    void paint(QPainter&, double tiltProgress);

    // The flat mockup as last painted, in the target's device pixels; null before the first paint.
    const QImage& planarComposite() const { return m_composite; }
    int compositesMade() const { return m_compositesMade; }
    // How many pictures the shadows were cast into: each is kept and cast into again while its size
    // holds, so the steps of an animation allocate none once the first has run.
    int shadowPicturesMade() const { return m_shadow.picturesMade + m_turnCast.picturesMade; }
    // The pictures a turn at rest is repainted from, in device pixels: the frame's own, and the pieces
    // of its shadow's reach around it.
    std::vector<QSize> restingPictureSizes() const;

private:
    void paintPlanarComposite(QPainter&) const;
    void paintScreenshotContent(QPainter&, const QRectF& target, const QPointF& turnCentre) const;
    const QImage& composite(qreal devicePixelRatio);
    const QImage& projected(const QImage& flat, double tiltProgress);
    QTransform flatToTurnArea(const QImage& flat) const;
    void projectTurn(const QImage& flat, const std::function<void(const QImage&, const QRect&)>& drawBand);
    void layTurnInto(const QImage& flat, QImage& device);
    bool makeRestingTurn(const QImage& flat);

    // A shadow cast into a picture kept for the next cast, with the blur's working memory.
    struct CastShadow {
        QImage image;
        // Where it is drawn, in frame points.
        QRectF rect;
        // How many pixels wide its blur is kept on the reduced picture: a shadow cast anew at every step
        // of a turn is blurred on a coarser picture than one cast once. Either way the stretched blur
        // stays within a level of the full-size one.
        double blurPixels = 8;
        GaussianBlurBuffers blurBuffers;
        int picturesMade = 0;
    };
    static void castShadow(CastShadow& into, QSizeF frame, qreal devicePixelRatio, int blur, const RGBAColor&, const std::function<void(QPainter&)>& drawSilhouette);
    static void paintShadow(QPainter&, const CastShadow&, double offsetY);

    struct ProjectionKey {
        int composite = 0;
        DeviceFrameTilt tilt = DeviceFrameTilt::none;
        double progress = 0;
        qreal devicePixelRatio = 1;
        bool operator==(const ProjectionKey&) const = default;
    };

    Inputs m_inputs;
    std::unique_ptr<AnnotationCanvasView> m_annotationCanvas;
    QImage m_composite;
    bool m_compositeIsCurrent = false;
    int m_compositesMade = 0;
    QImage m_projected;
    std::optional<ProjectionKey> m_projectionKey;
    struct ShadowKey {
        int composite = 0;
        int blur = 0;
        RGBAColor color;
        bool operator==(const ShadowKey&) const = default;
    };
    CastShadow m_shadow;
    std::optional<ShadowKey> m_shadowKey;

    // The turn last painted onto a painter that maps points to device pixels without turning: what it
    // showed, the device pixels it covered, its shadow, the bands its rows were made in, and the pictures
    // of it kept for repaints at rest: the frame's device pixels and the eight pieces of the shadow's
    // reach about them (above left, above, above right ... in rows), each where it lies in the area.
    struct TurnKey {
        int composite = 0;
        DeviceFrameTilt tilt = DeviceFrameTilt::none;
        double progress = 0;
        QTransform frameToDevice;
        int blur = 0;
        RGBAColor shadowColor;
        double shadowOffsetY = 0;
        bool operator==(const TurnKey&) const = default;
    };
    std::optional<TurnKey> m_turnKey;
    QRect m_turnArea;
    CastShadow m_turnCast { .blurPixels = 4 };
    std::optional<ProjectedImageRenderer::Underlay> m_turnShadow;
    std::vector<QImage> m_bands;
    std::array<QImage, 9> m_turned;
    std::array<QRect, 9> m_turnedAreas;
    bool m_turnedIsCurrent = false;
};

}
