#include "app/ui/editor/canvas/PreviewCanvas.h"

#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/canvas/PreviewScreenshotStack.h"

#include "app/editor/EditorViewModel.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"
#include "app/ui/editor/preview/CanvasBackgroundFillPainter.h"
#include "app/ui/editor/preview/VideoPreviewHostView.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"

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
    setObjectName("editorPreview_canvas");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Preview")));

    m_videoHost = new VideoPreviewHostView(m_viewModel, this);
    m_loadingOverlay = new VideoPreviewLoadingOverlay(this);
    m_spinner = new DSSpinner(loadingSpinnerDiameter, QColor(255, 255, 255, 210), m_loadingOverlay);
    m_annotationCanvas = new AnnotationCanvasView(m_viewModel, {}, this);
    m_videoAnnotationCanvas = new VideoAnnotationCanvas(m_viewModel, this);
    m_videoHost->hide();
    m_loadingOverlay->hide();
    m_annotationCanvas->hide();
    m_videoAnnotationCanvas->hide();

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
    const bool reduceMotion = m_reduceMotionOverride.value_or(MotionPreferences::shared().reduceMotion());
    if (hadLayout && wasCropActive != m_layout.isCropActive && dsMovementAnimation(DS::Motion::canvasTransition, reduceMotion)) {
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

    const bool showsAnnotationCanvas = isVideo ? crop : static_cast<bool>(*m_viewModel->sourceImage);
    if (showsAnnotationCanvas) {
        AnnotationCanvasView::Inputs inputs;
        inputs.canvasSize = m_layout.canvasSize;
        inputs.contentSize = m_layout.contentSize;
        inputs.onEditingAnnotationChange = [](std::optional<Uuid>) {};
        if (!isVideo) {
            // Over a screenshot the canvas covers the picture where it is drawn.
            const QRectF picture = screenshotPictureRect(QRectF(QPointF(0, 0), QSizeF(m_layout.canvasSize.width, m_layout.canvasSize.height)));
            inputs.contentSize = { picture.width(), picture.height() };
            inputs.contentOrigin = Point { picture.x(), picture.y() };
            inputs.excludedAnnotationId = m_frameEditingAnnotationId;
            inputs.onEditingAnnotationChange = [this](std::optional<Uuid> id) { m_frameEditingAnnotationId = id; };
        }
        m_annotationCanvas->setInputs(std::move(inputs));
    }
    m_annotationCanvas->setVisible(showsAnnotationCanvas);
    m_videoAnnotationCanvas->setSizes(m_layout.contentSize, m_layout.canvasSize);
    m_videoAnnotationCanvas->setVisible(isVideo && !crop);
    m_annotationCanvas->raise();
    m_videoAnnotationCanvas->raise();
}

void PreviewCanvas::placeChildren()
{
    const QRect canvas = m_presented.canvasRect.toAlignedRect();
    for (QWidget* child : { static_cast<QWidget*>(m_videoHost), m_loadingOverlay, static_cast<QWidget*>(m_annotationCanvas),
             static_cast<QWidget*>(m_videoAnnotationCanvas) }) {
        child->setGeometry(canvas);
        setRoundedMask(*child, m_presented.cardCornerRadius);
    }
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((canvas.width() - spinner.width()) / 2, (canvas.height() - spinner.height()) / 2, spinner.width(), spinner.height());
}

void PreviewCanvas::resizeEvent(QResizeEvent*)
{
    refresh();
}

QRectF PreviewCanvas::screenshotPictureRect(const QRectF& canvasRect) const
{
    const double scale = m_viewModel->project->look.canvasScale;
    const double canvasScale = std::isfinite(scale) && scale > 0 ? std::min(scale, 1.0) : 1.0;
    return centred(canvasRect, { m_layout.contentSize.width * canvasScale, m_layout.contentSize.height * canvasScale });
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
        paintCanvasBackgroundFill(painter, cardShape, m_viewModel->look().canvasBackgroundFill());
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

// The screenshot with its border, shadow and mosaic regions, framed to the stack's area and centred on
// the content, at the canvas scale.
void PreviewCanvas::paintScreenshot(QPainter& painter)
{
    const auto& image = *m_viewModel->sourceImage;
    if (!image || image->isNull())
        return;
    const QRectF picture = screenshotPictureRect(m_presented.canvasRect);
    if (picture.isEmpty() || m_layout.contentSize.width <= 0 || m_layout.contentSize.height <= 0)
        return;
    const auto inputs = screenshotStackInputs();
    const PreviewScreenshotStack stack = PreviewScreenshotStack::make(inputs);
    const double scale = picture.width() / m_layout.contentSize.width;
    painter.save();
    painter.translate(picture.center());
    painter.scale(scale, scale);
    painter.translate(-stack.layout.canvasSize.width / 2, -stack.layout.canvasSize.height / 2);
    m_stackPicture.paint(painter, inputs, stack);
    painter.restore();
}

PreviewScreenshotStack::Inputs PreviewCanvas::screenshotStackInputs() const
{
    PreviewScreenshotStack::Inputs inputs;
    if (const auto& image = *m_viewModel->sourceImage)
        inputs.image = *image;
    if (const auto& pixelated = *m_viewModel->pixelatedImage)
        inputs.pixelatedImage = *pixelated;
    inputs.mosaicRegions = *m_viewModel->mosaicRegions;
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

}
