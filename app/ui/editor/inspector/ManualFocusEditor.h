#pragma once

#include "app/model/timeline/ZoomSpan.h"
#include "app/ui/editor/inspector/ZoomThumbnailLoader.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSSpinner;
class EditorViewModel;
class PointerDragGesture;
class WorkerPool;

// What the focus editor's thumbnail is loaded with: the application's worker pool and the source-movie
// decode unless a test gives its own.
struct ManualFocusEditorServices {
    WorkerPool* pool = nullptr;
    ZoomThumbnailLoader::Decode decode;
};

// The manual focus point of a zoom span placed on a thumbnail of the video: a box at the frame's aspect
// (at most 240 points high, centred in the width it is given) showing the frame at the span's middle, and
// over it the rectangle the zoom frames. A drag moves the rectangle from where it is drawn (a click
// without movement keeps it there, held inside), the arrow keys nudge the centre by 0.02; every change
// goes through the zoom track's setZoomManualCenter, which coalesces a drag into one undo step. Until the
// first picture arrives the box shows a spinner; a later span keeps the last picture until its own.
class ManualFocusEditor final : public QWidget, public DSAccessible {
public:
    using Services = ManualFocusEditorServices;

    ManualFocusEditor(EditorViewModel&, ZoomSpan, Services = {}, QWidget* parent = nullptr);
    ~ManualFocusEditor() override;

    const ZoomSpan& span() const { return m_span; }
    // The span as the panel read it now; a change of its identity or times loads a new picture.
    void setSpan(ZoomSpan);
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    double aspectRatio() const;
    // The box and the focus rectangle in the editor's coordinates.
    QRectF boxRect() const;
    QRectF focusRect() const;
    const std::optional<Point>& dragStartCenter() const { return m_dragStartCenter; }
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    DSSpinner& spinner() const { return *m_spinner; }
    QString accessibilityValue() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void requestThumbnail();
    void dragChanged(QPointF translation);
    void placeSpinner();

    EditorViewModel& m_editor;
    ZoomSpan m_span;
    std::optional<QImage> m_thumbnail;
    std::optional<Point> m_dragStartCenter;
    std::unique_ptr<ZoomThumbnailLoader> m_loader;
    std::unique_ptr<PointerDragGesture> m_drag;
    DSKeyboardFocusModifier* m_focus;
    DSSpinner* m_spinner;
};

}
