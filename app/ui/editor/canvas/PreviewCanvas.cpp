#include "app/ui/editor/canvas/PreviewCanvas.h"

#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/canvas/DeviceFrameOffsetAccessibilityElement.h"
#include "app/ui/editor/canvas/DeviceFrameScreenshotPreview.h"
#include "app/ui/editor/canvas/PreviewScreenshotStack.h"
#include "app/ui/editor/canvas/ScreenshotAnnotationCanvasHost.h"
#include "app/ui/editor/canvas/ScreenshotPreview.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"
#include "app/ui/editor/preview/VideoPreviewHostView.h"
#include "app/render/deviceframes/DeviceFrameChromeProvider.h"
#include "app/render/backgrounds/MeshRenderCache.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/editor/EditorViewModelServices.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/text/Localizer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>

#include <cmath>

namespace kestrovane {

namespace {

constexpr double cardShadowOpacity = 0.18;
constexpr int cardShadowRadius = 16;
constexpr double cardShadowOffsetY = 7;
constexpr double loadingOverlayOpacity = 0.35;
constexpr int loadingSpinnerDiameter = 22;

// The loading colour over the video host while its media loads; clicks still reach nothing beneath.
class VideoPreviewLoadingOverlay final : public QWidget {
public:
    explicit VideoPreviewLoadingOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("editorPreview_loadingOverlay");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), DS::Colors::toQColor(DS::Colors::withOpacity(PreviewCanvas::loadingColor(), loadingOverlayOpacity)));
    }
};

// The screenshot's size in pixels; none without a picture.
std::optional<Size> picturePixelSize(const EditorViewModel& editor)
{
    const auto& image = *editor.sourceImage;
    if (!image || image->isNull())
        return std::nullopt;
    return Size { static_cast<double>(image->width()), static_cast<double>(image->height()) };
}

bool containsPoint(const Rect& rect, Point point)
{
    return point.x >= rect.minX() && point.x <= rect.maxX() && point.y >= rect.minY() && point.y <= rect.maxY();
}

QRectF centred(const QRectF& within, Size size)
{
    return { within.center().x() - size.width / 2, within.center().y() - size.height / 2, size.width, size.height };
}

QRectF interpolated(const QRectF& from, const QRectF& to, double progress)
{
    const auto along = [progress](qreal a, qreal b) { return a + (b - a) * progress; };
    return { along(from.x(), to.x()), along(from.y(), to.y()), along(from.width(), to.width()), along(from.height(), to.height()) };
}

void setRoundedMask(QWidget& child, qreal cornerRadius)
{
    if (cornerRadius <= 0) {
        child.clearMask();
        return;
    }
    const QPainterPath shape = DSShapes::roundedRectangle(QRectF(QPointF(0, 0), child.size()), cornerRadius);
    child.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}

PreviewCanvas::PreviewCanvas(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_transition(new QVariantAnimation(this))
{
    MainExecutor& executor = m_viewModel->services().mainExecutor ? *m_viewModel->services().mainExecutor : MainExecutor::shared();
    m_background = std::make_unique<PreviewCanvasBackground>(
        MeshCanvasBackground::Services { executor, WorkerPool::shared(), MeshRenderCache::shared(), [this] { return reducesMotion(); } },
        [this] { update(); });
    setObjectName("editorPreview_canvas");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Preview")));

    m_videoHost = new VideoPreviewHostView(m_viewModel, this);
    m_loadingOverlay = new VideoPreviewLoadingOverlay(this);
    m_spinner = new DSSpinner(loadingSpinnerDiameter, QColor(255, 255, 255, 210), m_loadingOverlay);
    m_mediaFailure = new QLabel(m_loadingOverlay);
    m_mediaFailure->setObjectName("editorPreview_mediaFailure");
    m_mediaFailure->setTextFormat(Qt::PlainText);
    m_mediaFailure->setWordWrap(true);
    m_mediaFailure->setAlignment(Qt::AlignCenter);
    m_mediaFailure->setStyleSheet("color: rgba(255, 255, 255, 230);");
    m_mediaFailure->hide();
    m_annotationCanvas = new AnnotationCanvasView(m_viewModel, {}, this);
    // Dragging the picture inside a device frame wins over the annotation canvas where it starts.
    m_annotationCanvas->setYieldsPress([this](Point at) {
        return startsFrameOffsetDrag(cardPoint(m_annotationCanvas->mapToParent(QPointF(at.x, at.y))));
    });
    m_videoAnnotationCanvas = new VideoAnnotationCanvas(m_viewModel, this);
    m_screenshotPreview = std::make_unique<ScreenshotPreview>(*this);
    m_annotationHost = std::make_unique<ScreenshotAnnotationCanvasHost>(*m_annotationCanvas, [this] { scheduleRefresh(); });
    m_videoHost->hide();
    m_loadingOverlay->hide();
    m_annotationCanvas->hide();
    m_videoAnnotationCanvas->hide();
    m_mockup = std::make_unique<DeviceFrameScreenshotPreview>(m_viewModel);
    m_offsetElement = new DeviceFrameOffsetAccessibilityElement(
        { [this](double deltaX, double deltaY) { m_viewModel->look().nudgeDeviceFrameContentOffset(deltaX, deltaY); },
            [this] { m_viewModel->look().resetDeviceFrameContentOffset(); } },
        this);
    m_offsetElement->hide();
    // The hand shows while the pointer rests over a frame's screen, without a button held.
    setMouseTracking(true);

    m_tiltAnimation = new QVariantAnimation(this);
    m_tiltAnimation->setDuration(static_cast<int>(std::lround(DS::Motion::canvasTransition.passDuration() * 1000)));
    connect(m_tiltAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double from = m_tiltAnimation->startValue().toDouble();
        const double to = m_tiltAnimation->endValue().toDouble();
        const double elapsed = (value.toDouble() - from) / (to - from) * DS::Motion::canvasTransition.passDuration();
        m_tiltProgress = from + (to - from) * DS::Motion::canvasTransition.progress(elapsed);
        update();
    });

    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setEasingCurve(QEasingCurve::Linear);
    m_transition->setDuration(static_cast<int>(std::lround(DS::Motion::canvasTransition.passDuration() * 1000)));
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = DS::Motion::canvasTransition.progress(value.toDouble() * DS::Motion::canvasTransition.passDuration());
        present({ interpolated(m_transitionFrom.canvasRect, m_transitionTo.canvasRect, progress),
            interpolated(m_transitionFrom.contentRect, m_transitionTo.contentRect, progress),
            m_transitionFrom.cardCornerRadius + (m_transitionTo.cardCornerRadius - m_transitionFrom.cardCornerRadius) * progress });
    });
    connect(m_transition, &QVariantAnimation::finished, this, [this] { present(m_transitionTo); });

    m_connections.push_back(m_viewModel->objectWillChange().connect([this] { scheduleRefresh(); }));
    refresh();
}

PreviewCanvas::~PreviewCanvas()
{
    m_connections.clear();
    endFrameOffsetDrag();
}

const DeviceFrameScreenshotPreview* PreviewCanvas::deviceFrameMockup() const
{
    return m_showsMockup ? m_mockup.get() : nullptr;
}

void PreviewCanvas::setTiltFlattened(bool flattened)
{
    if (flattened == m_tiltFlattened)
        return;
    m_tiltFlattened = flattened;
    const double target = flattened ? 0 : 1;
    m_tiltAnimation->stop();
    if (!dsMovementAnimation(DS::Motion::canvasTransition, reducesMotion())) {
        m_tiltProgress = target;
        update();
        return;
    }
    m_tiltAnimation->setStartValue(m_tiltProgress);
    m_tiltAnimation->setEndValue(target);
    if (m_tiltProgress == target)
        return;
    m_tiltAnimation->start();
}

bool PreviewCanvas::reducesMotion() const
{
    return m_reduceMotionOverride.value_or(MotionPreferences::shared().reduceMotion());
}

bool PreviewCanvas::shouldShowVideoPreviewLoadingOverlay() const
{
    return m_viewModel->project->mediaKind == MediaKind::video && m_viewModel->isPreviewMediaLoading();
}

RGBAColor PreviewCanvas::loadingColor()
{
    return DS::Colors::neutralWash();
}

bool PreviewCanvas::isTransitionRunning() const
{
    return m_transition->state() == QAbstractAnimation::Running;
}

void PreviewCanvas::setReduceMotionOverride(std::optional<bool> reduceMotion)
{
    m_reduceMotionOverride = reduceMotion;
}

// The editor announces a change before making it, so the layout is read at the next turn.
void PreviewCanvas::scheduleRefresh()
{
    if (std::exchange(m_isRefreshScheduled, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        if (m_isRefreshScheduled)
            refresh();
    }, Qt::QueuedConnection);
}

void PreviewCanvas::refresh()
{
    m_isRefreshScheduled = false;
    const bool wasCropActive = m_layout.isCropActive;
    const bool hadLayout = std::exchange(m_hasLayout, true);
    m_layout = PreviewCanvasLayout::make(PreviewCanvasLayout::Inputs::of(*m_viewModel, { static_cast<double>(width()), static_cast<double>(height()) }));
    updateChildren();

    const Presented next = target();
    if (hadLayout && wasCropActive != m_layout.isCropActive && dsMovementAnimation(DS::Motion::canvasTransition, reducesMotion())) {
        m_transitionFrom = m_presented;
        m_transitionTo = next;
        m_transition->stop();
        m_transition->start();
        return;
    }
    if (isTransitionRunning()) {
        // A change during the transition moves where it ends.
        m_transitionTo = next;
        return;
    }
    present(next);
}

PreviewCanvas::Presented PreviewCanvas::target() const
{
    const QRectF canvas = centred(QRectF(rect()), m_layout.canvasSize);
    return { canvas, centred(canvas, m_layout.contentSize), m_layout.cardCornerRadius };
}

void PreviewCanvas::present(const Presented& presented)
{
    m_presented = presented;
    placeChildren();
    update();
}

void PreviewCanvas::updateChildren()
{
    const bool isVideo = m_viewModel->project->mediaKind == MediaKind::video;
    const bool crop = m_layout.isCropActive;
    if (isVideo && m_layout.hostConfiguration)
        m_videoHost->apply(*m_layout.hostConfiguration);
    m_videoHost->setVisible(isVideo);
    // Pointer input reaches the video branch only while the crop tool is off.
    m_videoHost->setAttribute(Qt::WA_TransparentForMouseEvents, crop);
    m_loadingOverlay->setVisible(shouldShowVideoPreviewLoadingOverlay());
    // A movie that cannot be shown says why instead of waiting without end.
    const auto& failure = *m_viewModel->previewMediaFailure;
    m_spinner->setVisible(!failure);
    m_mediaFailure->setVisible(failure.has_value());
    if (failure && m_mediaFailure->text().toStdString() != *failure)
        m_mediaFailure->setText(QString::fromStdString(*failure));

    if (isVideo) {
        // The crop tool crops a video through the annotation canvas, over the uncropped picture.
        m_showsMockup = false;
        m_annotationHost->update(false, {}, {}, nullptr);
        if (crop) {
            AnnotationCanvasInputs inputs;
            inputs.canvasSize = m_layout.canvasSize;
            inputs.contentSize = m_layout.contentSize;
            inputs.pendingInputCommit = m_viewModel->pendingInputCommit();
            m_annotationCanvas->setInputs(std::move(inputs));
            m_annotationCanvas->show();
        }
        m_screenshotPreview->clear();
    } else {
        m_background->update(*m_viewModel, crop);
        updateScreenshot();
    }
    updateFrameOffsetEditing();
    m_videoAnnotationCanvas->setSizes(m_layout.contentSize, m_layout.canvasSize);
    m_videoAnnotationCanvas->setVisible(isVideo && !crop);
    m_annotationCanvas->raise();
    m_videoAnnotationCanvas->raise();
    m_offsetElement->raise();
}

// The screenshot's form, its annotation canvas and the mockup's tilt, from this update's editor.
void PreviewCanvas::updateScreenshot()
{
    using namespace ScreenshotPreviewComposition;
    const auto& editor = *m_viewModel;
    const auto& image = *editor.sourceImage;
    const bool hasImage = image && !image->isNull();
    auto resources = hasImage ? deviceFrameResources() : std::nullopt;
    const auto& loadError = *editor.screenshot().imageLoadError();
    m_screenshotForm = choose(hasImage, resources.has_value(), loadError.has_value());
    m_annotationHost->update(hasImage, m_layout.canvasSize, m_layout.contentSize, resources ? &*resources : nullptr);
    m_showsMockup = m_screenshotForm == Form::mockup;
    if (resources)
        updateDeviceFrameMockup(std::move(*resources));

    const auto& transform = editor.screenshot().imageTransform();
    ScreenshotPreview::Inputs preview;
    preview.form = m_screenshotForm;
    preview.stack = screenshotStackInputs();
    preview.transformScaleX = *transform.transformScaleX();
    preview.transformScaleY = *transform.transformScaleY();
    preview.transformAngle = *transform.transformAngle();
    preview.paddingScale = annotationPaddingScale(editor.project->look.canvasScale, m_layout.isCropActive);
    preview.loadError = QString::fromStdString(loadError.value_or(std::string()));
    m_screenshotPreview->update(std::move(preview));

    setTiltFlattened(tiltFlattened({
        .hasActiveDrawTool = editor.activeDrawTool->has_value(),
        .hasSelectedAnnotation = editor.annotations().selectedAnnotationId()->has_value(),
        .hasEditingAnnotation = m_annotationHost->frameEditingAnnotationId().has_value(),
        .isAnnotationCanvasHovered = m_annotationHost->isAnnotationCanvasHovered(),
        .hasAnnotations = !editor.project->annotations.empty(),
    }));
}

void PreviewCanvas::placeChildren()
{
    const QRect canvas = m_presented.canvasRect.toAlignedRect();
    for (QWidget* child : { static_cast<QWidget*>(m_videoHost), m_loadingOverlay, static_cast<QWidget*>(m_annotationCanvas),
             static_cast<QWidget*>(m_videoAnnotationCanvas), static_cast<QWidget*>(m_offsetElement) }) {
        child->setGeometry(canvas);
        // The video host takes no input and clips its own painting to the corners, smoothly.
        setRoundedMask(*child, child == m_videoHost ? 0 : m_presented.cardCornerRadius);
    }
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((canvas.width() - spinner.width()) / 2, (canvas.height() - spinner.height()) / 2, spinner.width(), spinner.height());
    constexpr int failureInset = 24;
    m_mediaFailure->setGeometry(QRect(QPoint(0, 0), canvas.size()).adjusted(failureInset, failureInset, -failureInset, -failureInset));
    m_screenshotPreview->place(m_presented.canvasRect);
    m_annotationCanvas->raise();
    m_offsetElement->raise();
}

void PreviewCanvas::resizeEvent(QResizeEvent*)
{
    refresh();
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    const QRectF card = m_presented.canvasRect;
    if (card.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = m_presented.cardCornerRadius;
    paintCardShadow(painter);
    const QPainterPath cardShape = DSShapes::roundedRectangle(card, radius);
    // A video's host draws its background itself; the card behind it stays clear.
    if (m_viewModel->project->mediaKind == MediaKind::screenshot)
        m_background->paint(painter, card, radius);
    DSShapes::strokeInside(painter, card, radius, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.4), 1);
    if (m_viewModel->project->mediaKind == MediaKind::screenshot) {
        painter.setClipPath(cardShape);
        paintScreenshot(painter);
    }
}

// The card's shadow, rendered once per settled size: a transition stretches the shadow of the size it
// ends at instead of blurring a new one for every step.
void PreviewCanvas::paintCardShadow(QPainter& painter) const
{
    const Presented& settled = isTransitionRunning() ? m_transitionTo : m_presented;
    const QSize size = settled.canvasRect.size().toSize();
    if (size.isEmpty())
        return;
    const RGBAColor colour = DS::Colors::black(cardShadowOpacity);
    const QImage& shadow = DSShadowCache::shared().shadow({ size, static_cast<int>(std::lround(settled.cardCornerRadius)), cardShadowRadius, colour });
    const qreal edge = DSShadowCache::margin(cardShadowRadius);
    const QRectF card = m_presented.canvasRect.translated(0, cardShadowOffsetY);
    painter.drawImage(card.adjusted(-edge, -edge, edge, edge), shadow);
}

// The mockup, or the stack flipped, turned and scaled by the padding about the card's centre.
void PreviewCanvas::paintScreenshot(QPainter& painter)
{
    if (m_showsMockup) {
        painter.save();
        painter.translate(m_presented.canvasRect.topLeft());
        m_mockup->paint(painter, m_tiltProgress);
        painter.restore();
        return;
    }
    if (m_screenshotForm == ScreenshotPreviewComposition::Form::stack && m_layout.contentSize.width > 0 && m_layout.contentSize.height > 0)
        m_screenshotPreview->paintStack(painter, m_presented.canvasRect);
}

PreviewScreenshotStack::Inputs PreviewCanvas::screenshotStackInputs() const
{
    PreviewScreenshotStack::Inputs inputs;
    if (const auto& image = *m_viewModel->sourceImage)
        inputs.image = *image;
    if (const auto& pixelated = *m_viewModel->annotations().pixelatedImage())
        inputs.pixelatedImage = *pixelated;
    inputs.mosaicRegions = *m_viewModel->annotations().mosaicRegions();
    inputs.contentSize = m_layout.contentSize;
    inputs.recipe = m_layout.borderRecipe;
    inputs.isWindowCapture = m_viewModel->project->isWindowCapture;
    inputs.surface = m_viewModel->project->windowCaptureSurface;
    inputs.previewCornerRadius = m_layout.previewCornerRadius;
    inputs.cornerStyle = m_layout.cornerStyle;
    inputs.shadow = m_layout.shadow;
    inputs.isCropActive = m_layout.isCropActive;
    return inputs;
}

// The mockup's resources for this update; none (the plain stack) when they cannot be made.
std::optional<DeviceFrameScreenshotResources> PreviewCanvas::deviceFrameResources() const
{
    const auto& editor = *m_viewModel;
    const ProjectLook& look = editor.project->look;
    DeviceFrameResourceInputs inputs;
    inputs.mediaKind = editor.project->mediaKind;
    inputs.picturePixelSize = picturePixelSize(editor);
    inputs.style = m_layout.frameStyle;
    inputs.projectStyle = look.deviceFrameStyle;
    inputs.contentFit = look.deviceFrameContentFit;
    inputs.orientation = look.deviceFrameOrientation;
    inputs.colorway = look.deviceFrameColorway;
    inputs.canvasScale = look.canvasScale;
    inputs.contentOffsetX = look.deviceFrameContentOffsetX;
    inputs.contentOffsetY = look.deviceFrameContentOffsetY;
    inputs.contentSize = m_layout.contentSize;
    inputs.canvasSize = m_layout.canvasSize;
    inputs.visibleSourceRect = m_layout.surfaceRect;
    inputs.displayScale = devicePixelRatioF();
    return makeDeviceFrameResources(inputs, &DeviceFrameChromeProvider::previewChromeImage);
}

void PreviewCanvas::updateDeviceFrameMockup(DeviceFrameScreenshotResources resources)
{
    const auto& editor = *m_viewModel;
    const auto& image = *editor.sourceImage;
    const ProjectLook& look = editor.project->look;
    const auto& transform = editor.screenshot().imageTransform();
    DeviceFrameScreenshotPreview::Inputs mockup;
    mockup.image = *image;
    if (const auto& pixelated = *editor.annotations().pixelatedImage())
        mockup.pixelatedImage = *pixelated;
    mockup.mosaicRegions = *editor.annotations().mosaicRegions();
    mockup.annotations = editor.project->annotations;
    mockup.resources = std::move(resources);
    mockup.style = m_layout.frameStyle;
    mockup.isFit = isDeviceFrameFit(look.deviceFrameStyle, look.deviceFrameContentFit);
    mockup.shadowEnabled = look.contentShadowEnabled;
    mockup.shadowColor = DS::Colors::black(std::clamp(std::isfinite(look.contentShadowOpacity) ? look.contentShadowOpacity : 0, 0.0, 1.0));
    mockup.contentShadowRadius = look.contentShadowRadius;
    mockup.contentShadowOffsetY = look.contentShadowOffsetY;
    mockup.excludedAnnotationId = m_annotationHost->frameEditingAnnotationId();
    mockup.tilt = look.deviceFrameTilt;
    mockup.transformScaleX = *transform.transformScaleX();
    mockup.transformScaleY = *transform.transformScaleY();
    mockup.transformAngle = *transform.transformAngle();
    m_mockup->setInputs(std::move(mockup));
}

// The drag context and the element follow each update; a drag whose context went (a tool chosen, the
// tilt or fit changed, an edit from elsewhere) ends, keeping what it moved.
void PreviewCanvas::updateFrameOffsetEditing()
{
    const auto& editor = *m_viewModel;
    const ProjectLook& look = editor.project->look;
    FrameOffsetDragInputs inputs;
    inputs.isCropActive = m_layout.isCropActive;
    inputs.mediaKind = editor.project->mediaKind;
    inputs.frameStyle = m_layout.frameStyle;
    inputs.tilt = look.deviceFrameTilt;
    inputs.contentFit = look.deviceFrameContentFit;
    inputs.activeDrawTool = *editor.activeDrawTool;
    inputs.picturePixelSize = picturePixelSize(editor);
    inputs.contentSize = m_layout.contentSize;
    inputs.canvasSize = m_layout.canvasSize;
    inputs.orientation = look.deviceFrameOrientation;
    inputs.canvasScale = look.canvasScale;
    inputs.usesWindowCaptureSurfaceForDeviceFrameFill = editor.project->usesWindowCaptureSurfaceForDeviceFrameFill();
    inputs.isWindowCaptureSurfaceResolved = editor.project->windowCaptureSurface.isResolved;
    if (const auto& rect = editor.project->windowCaptureSurface.rect)
        inputs.windowCaptureSurfaceRect = Rect { rect->x, rect->y, rect->width, rect->height };
    inputs.contentOffsetX = look.deviceFrameContentOffsetX;
    inputs.contentOffsetY = look.deviceFrameContentOffsetY;
    m_frameOffsetContext = makeFrameOffsetDragContext(inputs);
    if (!m_frameOffsetContext) {
        endFrameOffsetDrag();
        m_frameOffsetCursor.release();
    }
    const auto availability = m_layout.offsetAvailability;
    const bool moves = editor.project->mediaKind == MediaKind::screenshot && (availability.canOffsetX || availability.canOffsetY);
    m_offsetElement->setAvailability(availability);
    m_offsetElement->setVisible(moves);
}

Point PreviewCanvas::cardPoint(QPointF at) const
{
    return { at.x() - m_presented.canvasRect.x(), at.y() - m_presented.canvasRect.y() };
}

bool PreviewCanvas::startsFrameOffsetDrag(Point at) const
{
    return m_frameOffsetContext && containsPoint(m_frameOffsetContext->screenRect, at)
        && !frameOffsetStartHitsAnnotation(at, m_frameOffsetContext->contentRect, m_viewModel->project->annotations);
}

// One point of drag moves the picture one point: the offset runs over the slack on each axis that has
// more than half a point of it; the editor clamps the result.
void PreviewCanvas::changeFrameOffsetDrag(QPointF translation)
{
    if (!m_frameOffsetContext)
        return;
    auto& look = m_viewModel->look();
    if (std::holds_alternative<FrameOffsetDragSessions::Idle>(m_frameOffsetDrag)) {
        const ProjectLook& current = m_viewModel->project->look;
        m_frameOffsetDrag = FrameOffsetDragSessions::Engaged { { current.deviceFrameContentOffsetX, current.deviceFrameContentOffsetY } };
        look.beginDeviceFrameOffsetDrag();
    }
    const auto* engaged = std::get_if<FrameOffsetDragSessions::Engaged>(&m_frameOffsetDrag);
    if (!engaged)
        return;
    const FrameOffsetDragContext& context = *m_frameOffsetContext;
    const double x = context.slackX > frameOffsetSlackThreshold ? engaged->startOffset.x - translation.x() / context.slackX : engaged->startOffset.x;
    const double y = context.slackY > frameOffsetSlackThreshold ? engaged->startOffset.y - translation.y() / context.slackY : engaged->startOffset.y;
    look.updateDeviceFrameContentOffset(x, y);
}

void PreviewCanvas::endFrameOffsetDrag()
{
    m_frameOffsetPress.reset();
    const bool engaged = std::holds_alternative<FrameOffsetDragSessions::Engaged>(m_frameOffsetDrag);
    m_frameOffsetDrag = FrameOffsetDragSessions::Idle {};
    if (engaged)
        m_viewModel->look().endDeviceFrameOffsetDrag();
}

void PreviewCanvas::followFrameOffsetHover(std::optional<QPointF> pointer)
{
    if (pointer && m_frameOffsetContext && containsPoint(m_frameOffsetContext->screenRect, cardPoint(*pointer)))
        m_frameOffsetCursor.hold();
    else
        m_frameOffsetCursor.release();
}

// A press on the frame's screen, off the annotations, may become a drag of the picture; any other
// press is left to the views beneath and around.
void PreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !startsFrameOffsetDrag(cardPoint(event->position()))) {
        if (event->button() == Qt::LeftButton && m_frameOffsetContext)
            m_frameOffsetDrag = FrameOffsetDragSessions::Yielded {};
        event->ignore();
        return;
    }
    m_frameOffsetDrag = FrameOffsetDragSessions::Idle {};
    m_frameOffsetPress = event->position();
    event->accept();
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    m_annotationHost->followPointer(event->position());
    if (!(event->buttons() & Qt::LeftButton)) {
        followFrameOffsetHover(event->position());
        event->ignore();
        return;
    }
    if (!m_frameOffsetPress) {
        event->ignore();
        return;
    }
    const QPointF translation = event->position() - *m_frameOffsetPress;
    // Two points before a press counts as a drag.
    if (std::holds_alternative<FrameOffsetDragSessions::Idle>(m_frameOffsetDrag) && std::hypot(translation.x(), translation.y()) < 2)
        return;
    changeFrameOffsetDrag(translation);
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    endFrameOffsetDrag();
    followFrameOffsetHover(event->position());
}

void PreviewCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && startsFrameOffsetDrag(cardPoint(event->position()))) {
        m_viewModel->look().resetDeviceFrameContentOffset();
        event->accept();
        return;
    }
    event->ignore();
}

void PreviewCanvas::leaveEvent(QEvent* event)
{
    followFrameOffsetHover(std::nullopt);
    m_annotationHost->followPointer(std::nullopt);
    QWidget::leaveEvent(event);
}

// The window losing the pointer to another (a menu, another window) takes the press away too.
bool PreviewCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        endFrameOffsetDrag();
    return QWidget::event(event);
}

// Hidden, the canvas has no pointer: a drag under way ends, and the hand goes.
void PreviewCanvas::hideEvent(QHideEvent* event)
{
    endFrameOffsetDrag();
    m_frameOffsetCursor.release();
    m_annotationHost->followPointer(std::nullopt);
    QWidget::hideEvent(event);
}

}
