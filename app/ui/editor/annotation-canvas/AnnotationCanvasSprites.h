#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <unordered_map>

namespace kestrovane {

// Pictures of annotations' bodies in device pixels, one per annotation, so that a repaint of an unchanged
// annotation is one blend of its picture instead of stroking its outline again (a freehand stroke's round
// joins and a mosaic's dashes cost far more than the blend). A picture is kept for the annotation's exact
// value, the canvas geometry and the device transform it was drawn for, and is drawn again on any
// change. An annotation gets its picture the second time it is drawn unchanged, so that one being
// dragged or previewed (a new value every frame) is drawn directly rather than pictured and thrown away.
// Drawing into a transparent picture and blending it over the device gives what drawing on the
// device gives (source-over is associative), so only a painter that scales and moves, composes source
// over at full opacity and is asked for a picture of a sensible size uses one; any other draws directly.
class AnnotationCanvasSprites {
public:
    static AnnotationCanvasSprites& shared();

    // Draws `body` through the annotation's picture, or directly when no picture fits. `reach` gives
    // the canvas rectangle the body can paint (only asked for on a change).
    template <typename Reach, typename Body>
    void draw(QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry& geometry, Reach&& reach, Body&& body)
    {
        const std::optional<Placement> placement = placementFor(painter);
        if (!placement) {
            body(painter);
            return;
        }
        Entry* entry = fresh(annotation, geometry, *placement);
        if (!entry) {
            remember(annotation, geometry, *placement);
            body(painter);
            return;
        }
        if (entry->state == State::remembered) {
            const std::optional<QRect> area = spriteArea(*placement, reach());
            if (!area) {
                entry->state = State::direct;
            } else {
                picture(*entry, *area);
                if (!area->isEmpty()) {
                    QPainter spritePainter(&entry->picture);
                    spritePainter.setRenderHints(painter.renderHints());
                    spritePainter.setTransform(placement->transform * QTransform::fromTranslate(-area->x(), -area->y()));
                    body(spritePainter);
                }
            }
        }
        if (entry->state == State::direct)
            body(painter);
        else
            blend(painter, *entry);
    }

    std::size_t storedBytes() const { return m_bytes; }

private:
    struct Placement {
        QTransform transform;
        // The device's pixels, or more: nothing outside them can show.
        QRect deviceBounds;
    };
    enum class State { remembered, direct, pictured };
    struct Entry {
        Annotation annotation;
        AnnotationCanvasGeometry geometry;
        QTransform transform;
        QRect deviceBounds;
        QRect area;
        QImage picture;
        std::uint64_t used = 0;
        State state = State::remembered;
    };

    static std::optional<Placement> placementFor(const QPainter&);
    static std::optional<QRect> spriteArea(const Placement&, const QRectF& reach);
    Entry* fresh(const Annotation&, const AnnotationCanvasGeometry&, const Placement&);
    void remember(const Annotation&, const AnnotationCanvasGeometry&, const Placement&);
    void picture(Entry&, const QRect& area);
    void blend(QPainter&, const Entry&);
    void evictBeyondBudget(const Uuid& kept);

    std::unordered_map<Uuid, Entry> m_entries;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
};

}
