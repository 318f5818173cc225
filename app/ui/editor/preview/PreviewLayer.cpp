#include "app/ui/editor/preview/PreviewLayer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Main thread only, as the layers are.
std::uint64_t lastRevision = 0;

}

PreviewLayer::PreviewLayer(std::string name)
    : m_name(std::move(name))
{
    touched();
}

void PreviewLayer::touched()
{
    m_revision = ++lastRevision;
}

PreviewLayer::~PreviewLayer()
{
    for (const auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
}

void PreviewLayer::addSublayer(std::shared_ptr<PreviewLayer> layer)
{
    insertSublayer(std::move(layer), m_sublayers.size());
}

void PreviewLayer::insertSublayer(std::shared_ptr<PreviewLayer> layer, std::size_t index)
{
    if (!layer || layer.get() == this)
        return;
    // Kept alive while it moves from its old parent.
    const std::shared_ptr<PreviewLayer> held = layer;
    held->removeFromSuperlayer();
    held->m_superlayer = this;
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_sublayers.size())), held);
    touched();
}

void PreviewLayer::removeFromSuperlayer()
{
    if (!m_superlayer)
        return;
    PreviewLayer* parent = m_superlayer;
    m_superlayer = nullptr;
    parent->touched();
    std::erase_if(parent->m_sublayers, [this](const auto& sibling) { return sibling.get() == this; });
}

Rect PreviewLayer::frame() const
{
    const QRectF mapped = placement().mapRect(QRectF(m_bounds.x, m_bounds.y, m_bounds.width, m_bounds.height));
    return { mapped.x(), mapped.y(), mapped.width(), mapped.height() };
}

void PreviewLayer::setFrame(const Rect& frame)
{
    setBounds({ m_bounds.x, m_bounds.y, frame.width, frame.height });
    setPosition({ frame.x + m_anchorPoint.x * frame.width, frame.y + m_anchorPoint.y * frame.height });
}

QTransform PreviewLayer::placement() const
{
    if (m_superlayer && !m_superlayer->m_sublayerTransform.isIdentity())
        return ownPlacement() * m_superlayer->sublayerPlacement();
    return ownPlacement();
}

QTransform PreviewLayer::ownPlacement() const
{
    const double anchorX = m_bounds.x + m_anchorPoint.x * m_bounds.width;
    const double anchorY = m_bounds.y + m_anchorPoint.y * m_bounds.height;
    return QTransform::fromTranslate(-anchorX, -anchorY) * m_transform * QTransform::fromTranslate(m_position.x, m_position.y);
}

QTransform PreviewLayer::sublayerPlacement() const
{
    if (m_sublayerTransform.isIdentity())
        return {};
    const double anchorX = m_bounds.x + m_anchorPoint.x * m_bounds.width;
    const double anchorY = m_bounds.y + m_anchorPoint.y * m_bounds.height;
    return QTransform::fromTranslate(-anchorX, -anchorY) * m_sublayerTransform * QTransform::fromTranslate(anchorX, anchorY);
}

QTransform PreviewLayer::transformToRoot() const
{
    QTransform toRoot = placement();
    for (const PreviewLayer* parent = m_superlayer; parent && parent->m_superlayer; parent = parent->m_superlayer)
        toRoot = toRoot * parent->placement();
    return toRoot;
}

double PreviewLayer::roundedBoundsRadius() const
{
    return std::isfinite(m_cornerRadius) ? std::clamp(m_cornerRadius, 0.0, std::min(std::abs(m_bounds.width), std::abs(m_bounds.height)) / 2) : 0;
}

QRectF PreviewLayer::ownContentExtent() const
{
    return {};
}

const QPainterPath& PreviewLayer::roundedBoundsPath() const
{
    const double radius = roundedBoundsRadius();
    if (m_bounds != m_roundedPathBounds || radius != m_roundedPathRadius) {
        m_roundedPath = QPainterPath();
        const QRectF rect(m_bounds.minX(), m_bounds.minY(), std::abs(m_bounds.width), std::abs(m_bounds.height));
        if (radius > 0)
            m_roundedPath.addRoundedRect(rect, radius, radius);
        else
            m_roundedPath.addRect(rect);
        m_roundedPathBounds = m_bounds;
        m_roundedPathRadius = radius;
    }
    return m_roundedPath;
}

}
