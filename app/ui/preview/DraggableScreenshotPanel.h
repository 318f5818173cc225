#pragma once

#include "app/screenshots/session/PreviewPanelDragPayload.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDrag;
class QMimeData;
class QMouseEvent;

namespace kestrovane {

class SharedRecoveryProcessLease;

// The floating panel that holds the preview's card stack. It never takes the keyboard focus or
// activates, stays above other windows on every workspace and out of task bars, and lets the user drag
// the active card out: a left press that moves more than five points becomes a drag whose item carries
// the card's file and PNG data of its picture; a press released before that reaches the card stack as
// an ordinary click, press and release together at release. It tells its owner once that it is about
// to close. Where the desktop does not composite, its window is only what the cards paint. Main thread
// only.
class DraggableScreenshotPanel final : public QWidget {
public:
    // What a drag carries, prepared ahead of it; either part may be absent.
    using DragPayload = PreviewPanelDragPayload;

    // The drag image: the box the drag shows, centred on the pointer, and the size of the picture
    // fitted into it, in points.
    struct DragImageGeometry {
        QSizeF box;
        QSizeF contents;

        bool operator==(const DragImageGeometry&) const = default;
    };

    // Runs a drag to its end and answers the action of the drop (none for a refused drop).
    using DragSession = std::function<Qt::DropAction(QDrag&)>;

    // How far in points a press may move and still be a click.
    static constexpr double dragThreshold = 5.0;
    // The drag image's box: this share of the panel's side, at most the maximum.
    static constexpr double dragImageMaximumSide = 160;
    static constexpr double dragImagePanelShare = 0.6;

    // The toolkit's own drag with the copy action, the one action offered anywhere.
    static Qt::DropAction runPlatformDrag(QDrag&);

    explicit DraggableScreenshotPanel(const QRect& contentRect, DragSession = runPlatformDrag);
    ~DraggableScreenshotPanel() override;

    // The preview entry a drag would carry.
    std::optional<Uuid> dragEntryID;
    // The card's media file, offered when it exists at drag time.
    std::optional<Url> sourceFileURL;
    // The picture to drag: the entry's full image or its thumbnail.
    std::shared_ptr<const QImage> dragCGImage;
    // Pixels per point of the capture: the resolution of PNG data made at drag time.
    double dragSourcePixelScale = 1;
    // Used unchanged when present.
    std::optional<DragPayload> dragPayload;
    // Asked before a drag starts; none asks nothing. The process's shared lease unless replaced.
    SharedRecoveryProcessLease* sharedRecoveryProcessLease;
    // After a drag whose drop was accepted, with the entry the drag started with.
    std::function<void(const std::optional<Uuid>&)> onDragCompleted;
    // Once, before the panel first closes.
    std::function<void()> onWillClose;

    // The view the panel shows and drags start from; the panel owns it.
    void setContentView(QWidget*);
    QWidget* contentView() const { return m_contentView; }

    bool canBecomeKey() const { return false; }
    bool canBecomeMain() const { return false; }

    // The entry of the drag in progress, until the end of the drag has been handled.
    const std::optional<Uuid>& activeDragEntryID() const { return m_activeDragEntryID; }

    // The item a drag started now would carry: the file URL first, then the PNG data. Throws the
    // lease's error when it is not ready.
    std::unique_ptr<QMimeData> makePasteboardItem();
    // The picture as PNG with 72 dpi per pixel of scale (72 for a scale below 1 or not a number);
    // none when it cannot be encoded.
    static std::optional<std::string> makePNGData(const QImage&, double sourcePixelScale);
    static DragImageGeometry dragImageGeometry(QSizeF panelSize, std::optional<QSize> imagePixelSize);

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    bool handleMouseEvent(QMouseEvent&);
    void deliverClick(const QMouseEvent& press, const QMouseEvent& release);
    void startDrag();
    void requireLeaseReady();
    QPixmap dragPixmap(const DragImageGeometry&) const;
    void draggingSessionEnded(Qt::DropAction);
    void applyWindowManagerHints();

    DragSession m_dragSession;
    QPointer<QWidget> m_contentView;
    std::unique_ptr<QMouseEvent> m_heldPress;
    std::optional<Uuid> m_activeDragEntryID;
    bool m_hasInvokedWillClose = false;
};

}
