#pragma once

#include "app/model/look/ProjectLook.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace kestrovane {

struct Project;

// The picture behind a screenshot's card when its background is a picture (a preset or the person's
// own picture, the blurred screenshot, a mesh gradient): the export's own background made at the card's
// pixel size, so the canvas shows what the exported picture will. It is kept until what it was made
// from changes, so a repaint or an edit of anything else costs no render. Main thread only.
class PreviewScreenshotBackground {
public:
    // Whether the mode is drawn as a picture; the other modes are fills the canvas paints itself.
    static bool isPicture(CanvasBackgroundMode);

    // The background of a card of `pixelSize` pixels standing for an exported canvas `exportWidth`
    // pixels wide; null when none can be made.
    const QImage& picture(const Project&, const QImage& source, QSize pixelSize, double exportWidth);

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

    std::optional<Key> m_key;
    QImage m_picture;
};

}
