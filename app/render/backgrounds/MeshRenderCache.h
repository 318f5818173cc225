#pragma once

#include "app/model/look/CanvasMeshGradient.h"

#include <QImage>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrovane {

// A rendered mesh is known by the mesh, field by field, and its pixel size.
struct MeshRenderKey {
    CanvasMeshGradient mesh;
    int width = 0;
    int height = 0;

    bool operator==(const MeshRenderKey&) const = default;
};

// The few mesh pictures the editor shows again and again (the canvas and the picker swatches); the
// least recently used leave first. Safe to use from any thread.
class MeshRenderCache {
public:
    static constexpr std::size_t defaultLimit = 24;

    explicit MeshRenderCache(std::size_t limit = defaultLimit);

    // The application's cache; lives until exit.
    static MeshRenderCache& shared();

    // A hit becomes the most recently used entry.
    std::optional<QImage> image(const MeshRenderKey&);
    // Replaces an entry with an equal key.
    void store(const QImage&, const MeshRenderKey&);

private:
    const std::size_t m_limit;
    std::mutex m_lock;
    std::list<std::pair<MeshRenderKey, QImage>> m_entries; // least recently used first
};

}
