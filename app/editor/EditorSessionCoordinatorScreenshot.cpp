#include "app/editor/EditorSessionCoordinator.h"
#include "app/editor/look/EditorLook.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/look/EditorCrop.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageFileReader.h"
#include "platform/image/TransparentBorderTrim.h"
#include "platform/text/Localizer.h"

#include <memory>
#include <optional>
#include <utility>

namespace kestrovane {

namespace {

constexpr int screenshotSuggestionCount = 8;

// Pictures are told apart by object, never by pixels: a picture is the same while it shares its data
// (QImage's cache key), and one absent picture is the same as another.
bool isSamePicture(const std::shared_ptr<const QImage>& shown, const std::shared_ptr<const QImage>& other)
{
    if (!shown || !other)
        return !shown && !other;
    return shown->cacheKey() == other->cacheKey();
}

bool isSamePicture(const std::shared_ptr<const QImage>& shown, const QImage& picture)
{
    return shown && shown->cacheKey() == picture.cacheKey();
}

// What the screenshot's loading knows of the editor as it was when the loading started.
struct ScreenshotBootstrap {
    std::weak_ptr<EditorViewModel> editor;
    MainExecutor* mainExecutor = nullptr;
    std::function<void(std::function<void()>)> runInBackground;
    std::optional<Url> imageURL;
    std::shared_ptr<const QImage> transientImage;
    bool imageModified = false;
    // A window capture whose picture is already shown keeps it and only learns its surface.
    bool keepsImage = false;
    bool isWindowCapture = false;
    WindowCaptureSurface surface;
    std::shared_ptr<const QImage> shownImage;
    std::vector<Annotation> annotations;
    std::vector<Rect> mosaicRegions;
    std::optional<Rect> cropRect;

    // Runs the step on the main thread with the editor, when it is still there.
    void onMain(std::function<void(EditorViewModel&)> step) const
    {
        mainExecutor->post([editor = editor, step = std::move(step)] {
            if (auto live = editor.lock())
                step(*live);
        });
    }

    // Whether the user left the picture as it was when the loading started.
    bool isUnedited(const EditorViewModel& now) const
    {
        return now.screenshot().screenshotImageModified() == imageModified && now.project->annotations == annotations
            && *now.annotations().mosaicRegions() == mosaicRegions && *now.crop().cropRect() == cropRect && !*now.screenshot().imageTransform().isTransforming();
    }
};

// The size the picture will have, before it is decoded: the transient picture's, else the one the
// file's header names (only with a height).
void applyEarlyScreenshotSize(EditorViewModel& editor, const Project& project)
{
    if (const auto& image = project.transientSourceImage) {
        const double width = image->width();
        const double height = image->height();
        editor.sourceAspectRatio.set(width / std::max(height, 1.0));
        editor.sourcePixelSize.set(Size { width, height });
        return;
    }
    const auto path = project.sourceImageURL ? project.sourceImageURL->localFilePath() : std::nullopt;
    const auto size = path ? BoundedImageDecoder::headerPixelSize(*path) : std::nullopt;
    if (!size || size->height() <= 0)
        return;
    editor.sourceAspectRatio.set(double(size->width()) / double(size->height()));
    editor.sourcePixelSize.set(Size { double(size->width()), double(size->height()) });
}

void suggestScreenshotBackgrounds(const std::shared_ptr<const ScreenshotBootstrap>& run, EditorViewModel& editor, QImage displayImage)
{
    const auto& suggest = editor.services().suggestBackgrounds;
    if (!suggest)
        return;
    suggest(displayImage, screenshotSuggestionCount, [run, displayImage](BackgroundSuggestions suggestions) {
        auto editor = run->editor.lock();
        if (!editor || !isSamePicture(*editor->sourceImage, displayImage))
            return;
        editor->look().applyRecommendedBackgrounds(std::move(suggestions));
    });
}

// The user edited before the picture arrived: it stays as shown, and a window capture learns where its
// window lies in the picture as loaded.
void refreshSurfaceOnly(const std::shared_ptr<const ScreenshotBootstrap>& run, QImage image)
{
    run->runInBackground([run, image = std::move(image)] {
        auto surface = WindowScreenshotGeometry::resolvedSurface(run->surface, image);
        run->onMain([run, surface = std::move(surface)](EditorViewModel& editor) {
            if (isSamePicture(*editor.sourceImage, run->shownImage))
                editor.screenshot().applyResolvedWindowCaptureSurface(surface);
        });
    });
}

void applyLoadedScreenshot(const std::shared_ptr<const ScreenshotBootstrap>& run, EditorViewModel& editor, QImage image, QImage displayImage,
    WindowCaptureSurface surface)
{
    // Another picture was shown meanwhile: this loading is out of date.
    if (!isSamePicture(*editor.sourceImage, run->shownImage))
        return;
    if (run->keepsImage) {
        editor.screenshot().applyResolvedWindowCaptureSurface(surface);
    } else if (run->isUnedited(editor)) {
        editor.screenshot().applyLoadedSourceImage(displayImage, surface);
    } else {
        if (run->isWindowCapture)
            refreshSurfaceOnly(run, std::move(image));
        return;
    }
    suggestScreenshotBackgrounds(run, editor, std::move(displayImage));
}

void failScreenshotLoading(const ScreenshotBootstrap& run, const char* message)
{
    run.onMain([message](EditorViewModel& editor) { editor.screenshot().imageLoadError().set(Localizer::shared().localizedString(message)); });
}

// Off the main thread: the picture, without its transparent border unless it is kept as it is, and
// its window's surface.
void loadScreenshot(const std::shared_ptr<const ScreenshotBootstrap>& run)
{
    QImage image;
    std::optional<ScreenshotTransparentTrimCacheKey> trimKey;
    if (run->transientImage) {
        image = *run->transientImage;
    } else if (!run->imageURL) {
        failScreenshotLoading(*run, "No image URL found");
        return;
    } else {
        const auto path = run->imageURL->localFilePath();
        auto decoded = path ? ImageFileReader::readPicture(*path) : std::nullopt;
        if (!decoded) {
            failScreenshotLoading(*run, "Failed to load image");
            return;
        }
        image = std::move(*decoded);
        trimKey = ScreenshotTransparentTrimCacheKey::sourceImage(*path, image);
    }
    QImage displayImage = run->imageModified || run->keepsImage ? image : trimTransparentBorder(image, trimKey);
    WindowCaptureSurface surface = run->isWindowCapture ? WindowScreenshotGeometry::resolvedSurface(run->surface, displayImage) : WindowCaptureSurface {};
    run->onMain([run, image = std::move(image), displayImage = std::move(displayImage), surface = std::move(surface)](EditorViewModel& editor) mutable {
        applyLoadedScreenshot(run, editor, std::move(image), std::move(displayImage), std::move(surface));
    });
}

}

void EditorSessionCoordinator::bootstrapScreenshot(const Project& project)
{
    auto editor = m_editor.lock();
    if (!editor)
        return;
    applyEarlyScreenshotSize(*editor, project);

    auto run = std::make_shared<ScreenshotBootstrap>();
    run->editor = editor;
    run->mainExecutor = editor->services().mainExecutor;
    run->runInBackground = editor->services().runInBackground;
    run->imageURL = project.sourceImageURL;
    run->transientImage = project.transientSourceImage;
    run->imageModified = editor->screenshot().screenshotImageModified();
    run->keepsImage = *editor->sourceImage && project.isWindowCapture;
    run->isWindowCapture = project.isWindowCapture;
    run->surface = project.windowCaptureSurface;
    run->shownImage = *editor->sourceImage;
    run->annotations = project.annotations;
    run->mosaicRegions = *editor->annotations().mosaicRegions();
    run->cropRect = *editor->crop().cropRect();
    auto runInBackground = run->runInBackground;
    runInBackground([run = std::shared_ptr<const ScreenshotBootstrap>(std::move(run))] { loadScreenshot(run); });
}

}
