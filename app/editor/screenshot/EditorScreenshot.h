#pragma once

#include "app/editor/screenshot/ScreenshotImageTransform.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "platform/signal/PublishedProperty.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class EditorCore;
struct WindowCaptureSurface;

// An editor's screenshot: the arrival of its picture, why it could not be loaded, whether the picture
// itself was changed (cropped, turned or mirrored, so that a save writes the edited picture), its
// recognised text and its turns and mirrors. The picture shown stays the editor's source image, which
// the exports, the annotations' mosaic, the crop and the canvas read as well. Main thread only, owned
// by its editor.
class EditorScreenshot {
public:
    // What the screenshot needs of the rest of its editor.
    class Host {
    public:
        virtual void setSourceImage(std::shared_ptr<const QImage>) = 0;
        // The loaded picture is in place: the source's size follows it, the image export width its
        // preset, and the mosaic is filtered again.
        virtual void sourceImageDidLoad(const QImage&) = 0;
        // Runs the change without counting it as an unsaved change.
        virtual void withoutDirtyTracking(const std::function<void()>& change) = 0;

    protected:
        ~Host() = default;
    };

    EditorScreenshot(EditorCore&, Host&, ScreenshotTextRecognition::Host&, ScreenshotTextRecognition::Services,
        ScreenshotImageTransform::Host&);
    EditorScreenshot(const EditorScreenshot&) = delete;
    EditorScreenshot& operator=(const EditorScreenshot&) = delete;

    ScreenshotTextRecognition& textRecognition() { return m_textRecognition; }
    const ScreenshotTextRecognition& textRecognition() const { return m_textRecognition; }
    ScreenshotImageTransform& imageTransform() { return m_imageTransform; }
    const ScreenshotImageTransform& imageTransform() const { return m_imageTransform; }

    // Why the picture could not be loaded, in the user's language; none while it loads or once it has.
    PublishedProperty<std::optional<std::string>>& imageLoadError() { return m_imageLoadError; }
    const PublishedProperty<std::optional<std::string>>& imageLoadError() const { return m_imageLoadError; }
    // Whether the picture differs from the file it came from; changes silently.
    bool screenshotImageModified() const { return m_screenshotImageModified; }
    void setScreenshotImageModified(bool modified) { m_screenshotImageModified = modified; }

    // The picture loaded for the screenshot becomes the source image: recognised text starts over (a
    // hint that the picture has text is kept), the source size follows the picture (no aspect ratio
    // below one pixel of height), the image export width follows its preset, and the mosaic is made
    // again. A window capture takes the surface too.
    void applyLoadedSourceImage(const QImage&, const WindowCaptureSurface& windowCaptureSurface);
    // A window capture's surface as found in its picture; not an edit, so the project is not made
    // dirty. Nothing for other screenshots.
    void applyResolvedWindowCaptureSurface(const WindowCaptureSurface&);

private:
    EditorCore& m_core;
    Host& m_host;
    ScreenshotTextRecognition m_textRecognition;
    ScreenshotImageTransform m_imageTransform;
    PublishedProperty<std::optional<std::string>> m_imageLoadError;
    bool m_screenshotImageModified = false;
};

}
