#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/render/backgrounds/MeshGradientRenderer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

Rect centredCard(Size canvas, Size content, double canvasScale)
{
    const Size card { content.width * canvasScale, content.height * canvasScale };
    const Rect frame = Rect { (canvas.width - card.width) * 0.5, (canvas.height - card.height) * 0.5, card.width, card.height }.integral();
    return frame.isFinite() ? frame : Rect {};
}

}

ContentBorderRecipe VideoPreviewHostContainerView::resolvedBorderRecipe(const EditorViewModel& viewModel,
    const VideoPreviewHostConfiguration& configuration, double canvasScale) const
{
    if (configuration.borderRecipe)
        return configuration.borderRecipe->scaled(canvasScale);
    const double width = configuration.borderWidth;
    const bool isOn = width > 0 && configuration.deviceFrameStyle == DeviceFrameStyle::none;
    const RGBAColor& color = configuration.borderColor;
    const bool convertible = std::isfinite(color.r) && std::isfinite(color.g) && std::isfinite(color.b) && std::isfinite(color.a);
    return ContentBorderRecipe::make(ContentBorderStyle::outline, width, convertible ? color : viewModel.project->look.contentBorderColor, isOn)
        .scaled(canvasScale);
}

PreviewDecorationState VideoPreviewHostContainerView::makeDecorationState(const EditorViewModel& viewModel,
    const VideoPreviewHostConfiguration& configuration) const
{
    const ProjectLook& look = viewModel.project->look;
    const double k = look.canvasScale;
    PreviewDecorationState state;
    state.canvasBounds = { 0, 0, configuration.canvasSize.width, configuration.canvasSize.height };
    state.contentFrame = centredCard(configuration.canvasSize, configuration.contentSize, k);
    state.contentCornerRadius = configuration.contentCornerRadius * k;
    state.borderWidth = configuration.borderWidth * k;
    state.borderColor = previewLayerColor(configuration.borderColor);
    state.borderRecipe = resolvedBorderRecipe(viewModel, configuration, k);
    state.sourceCropRect = configuration.sourceCropRect;
    state.deviceFrameStyle = configuration.deviceFrameStyle;
    state.deviceFrameContentFit = configuration.deviceFrameContentFit;
    state.deviceFrameOrientation = configuration.deviceFrameOrientation;
    state.shadowEnabled = configuration.shadowEnabled;
    state.shadowOpacity = static_cast<float>(configuration.shadowOpacity);
    state.shadowRadius = configuration.shadowRadius;
    state.shadowOffsetY = configuration.shadowOffsetY;
    state.backgroundMode = look.canvasBackgroundMode;
    state.backgroundColor = previewLayerColor(look.canvasBackground);
    for (const RGBAColor& color : viewModel.look().canvasGradientColors())
        state.gradientColors.push_back(previewLayerColor(color));
    std::tie(state.gradientStartPoint, state.gradientEndPoint) = gradientLayerPoints(look.canvasGradientAngle, configuration.canvasSize);
    if (const auto picture = viewModel.look().presetBackgroundNSImage())
        state.presetImage = *picture;
    if (look.canvasBackgroundMode == CanvasBackgroundMode::meshGradient && look.canvasMeshGradient)
        if (auto mesh = MeshGradientRenderer::cachedCanvasImage(*look.canvasMeshGradient))
            state.meshImage = std::move(*mesh);
    state.blurRadius = look.canvasBackgroundBlurRadius;
    const Project& project = *viewModel.project;
    state.cursorEnabled = project.cursorEnabled;
    state.cursorStyle = project.cursorStyle;
    state.cursorScale = project.cursorScale;
    state.clickHighlightEnabled = project.clickHighlightEnabled;
    state.clickHighlightColor = previewLayerColor(project.clickHighlightColor);
    state.clickHighlightRadius = previewClickHighlightRadius(project.cursorScale);
    state.keystrokeOverlayEnabled = project.keystrokeOverlayEnabled;
    state.keystrokeOverlayScale = previewKeystrokeOverlayScale(project.keystrokeOverlayScale);
    return state;
}

// The canvas background and the content card's shadow from the decoration state; the layers change
// only when the state, the card or the loading state changed.
void VideoPreviewHostContainerView::applyDecorationState()
{
    const auto viewModel = m_viewModel.lock();
    if (!viewModel || !m_configuration)
        return;
    const PreviewDecorationState state = makeDecorationState(*viewModel, *m_configuration);
    m_lastDecorationState = state;
    const double k = viewModel->project->look.canvasScale;
    const auto& mesh = viewModel->project->look.canvasMeshGradient;
    DecorationApplySnapshot snapshot { state, k, m_shadowHostView->bounds(), viewModel->project->look.deviceFrameTilt,
        viewModel->look().shouldHideImageBasedCanvasBackgroundWhileLoading(),
        state.backgroundMode == CanvasBackgroundMode::meshGradient ? mesh : std::nullopt };
    if (state.backgroundMode != CanvasBackgroundMode::image && snapshot == m_lastAppliedDecorationSnapshot)
        return;
    m_lastAppliedDecorationSnapshot = std::move(snapshot);
    m_backgroundIdleWorkItem.cancel();

    m_backgroundLayer->setBackgroundColor(std::nullopt);
    m_gradientLayer->setHidden(true);
    m_backgroundImageLayer->setHidden(true);
    m_backgroundDimLayer->setHidden(true);
    const auto showGradient = [&] {
        m_gradientLayer->setColors(state.gradientColors);
        m_gradientLayer->setStartPoint(state.gradientStartPoint);
        m_gradientLayer->setEndPoint(state.gradientEndPoint);
        m_gradientLayer->setHidden(false);
    };
    const bool hidesWhileLoading = m_lastAppliedDecorationSnapshot->hidesImageBackgroundWhileLoading;
    switch (state.backgroundMode) {
    case CanvasBackgroundMode::preset:
        if (!hidesWhileLoading) {
            m_backgroundImageLayer->setContents(state.presetImage);
            m_backgroundImageLayer->setHidden(false);
        }
        break;
    case CanvasBackgroundMode::image:
        // The last blurred picture (none at first) until the render at rest replaces it.
        if (!hidesWhileLoading) {
            m_backgroundImageLayer->setContents(m_backgroundCache.image());
            m_backgroundImageLayer->setHidden(false);
            m_backgroundDimLayer->setHidden(false);
        }
        scheduleBackgroundIdleUpgradeIfNeeded(state, std::nullopt);
        break;
    case CanvasBackgroundMode::gradient:
        showGradient();
        break;
    case CanvasBackgroundMode::solid:
        m_backgroundLayer->setBackgroundColor(state.backgroundColor);
        break;
    case CanvasBackgroundMode::meshGradient:
        if (!state.meshImage.isNull()) {
            m_backgroundImageLayer->setContents(state.meshImage);
            m_backgroundImageLayer->setHidden(false);
        } else if (mesh) {
            // The base colour until the render arrives.
            m_backgroundLayer->setBackgroundColor(previewLayerColor(mesh->baseColor));
            ensureMeshBackgroundRendered(*mesh);
        } else {
            showGradient();
        }
        break;
    }

    if (m_deviceFrameLayout) {
        hideBorderLayers();
        applyDeviceFrameShadow(state);
        return;
    }
    const ContentBorderRecipe recipe = state.borderRecipe.value_or(ContentBorderRecipe {});
    const Rect shadowRect = m_shadowHostView->bounds().insetBy(-recipe.outwardExtent, -recipe.outwardExtent);
    const double shadowCorner = std::max(0.0, std::min(std::min(shadowRect.width, shadowRect.height) * 0.5,
                                                  state.contentCornerRadius + recipe.shadowCornerRadiusOffset));
    PreviewLayer::Shadow shadow;
    shadow.opacity = state.shadowEnabled ? state.shadowOpacity : 0;
    shadow.radius = state.shadowRadius * k;
    shadow.offset = { 0, -state.shadowOffsetY * k };
    if (!shadowRect.isNull() && shadowRect.isFinite()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(shadowRect.x, shadowRect.y, shadowRect.width, shadowRect.height), shadowCorner, shadowCorner);
        shadow.path = std::move(path);
    }
    m_shadowHostView->setShadow(std::move(shadow));
    updateBorderLayers(recipe, state.contentCornerRadius);
}

}
