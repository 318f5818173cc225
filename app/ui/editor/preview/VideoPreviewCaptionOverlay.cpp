#include "app/ui/editor/preview/VideoPreviewCaptionOverlay.h"

#include "app/model/project/Project.h"

namespace kestrovane {

VideoPreviewCaptionOverlay::VideoPreviewCaptionOverlay(CaptionRasterCache::Render render)
    : m_rasterCache(std::move(render))
{
    m_layer->setHidden(true);
}

void VideoPreviewCaptionOverlay::synchronize(const Project& project)
{
    if (project.captionsEnabled == m_enabled && project.transcript == m_transcript && project.clips == m_clips
        && project.captionAppearance == m_appearance)
        return;
    m_enabled = project.captionsEnabled;
    m_transcript = project.transcript;
    m_clips = project.clips;
    m_appearance = project.captionAppearance;
    ++m_trackBuilds;
    try {
        m_track = CaptionRenderTrack::make(project);
    } catch (const std::exception&) {
        m_track = CaptionRenderTrack({}, std::nullopt, CaptionAppearance {});
    }
}

void VideoPreviewCaptionOverlay::update(double displayTime, Size canvasSize, double displayScale, std::optional<double> keystrokeScale)
{
    if (m_enabled) {
        if (auto text = m_track.text(displayTime)) {
            const CaptionRasterCache::Key key { std::move(*text), canvasSize, displayScale, keystrokeScale, m_track.language(), m_track.appearance() };
            if (auto raster = m_rasterCache.raster(key); raster && !raster->image.isNull()) {
                m_layer->setContentsScale(displayScale);
                m_layer->setFrame(raster->frame);
                m_layer->setContents(std::move(raster->image));
                m_layer->setHidden(false);
                return;
            }
        }
    }
    m_layer->setHidden(true);
    m_layer->setContents({});
}

}
