#include "app/render/KeystrokeRowCache.h"

#include "app/render/KeystrokeOverlayRenderer.h"

namespace kestrovane {

std::optional<QImage> KeystrokeRowCache::row(const std::vector<std::string>& tokens, double referenceHeight, double overlayScale)
{
    Key key { tokens, referenceHeight, overlayScale };
    std::lock_guard guard(m_lock);
    if (m_key != key) {
        m_row = KeystrokeOverlayRenderer::renderCG(tokens, 1, referenceHeight, 1, overlayScale);
        m_key = std::move(key);
    }
    return m_row;
}

}
