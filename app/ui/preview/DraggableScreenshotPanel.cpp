#include "app/ui/preview/DraggableScreenshotPanel.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/kit/Utilities/UncompositedWindowMask.h"
#include "app/ui/kit/Utilities/X11WindowHints.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kestrovane {

namespace {

constexpr const char* pngMimeType = "image/png";

bool isLeftPress(const QMouseEvent& event)
{
    return event.type() == QEvent::MouseButtonPress && event.button() == Qt::LeftButton;
}

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseMove;
}

// The file's URL when something exists at its path.
std::optional<Url> existingFile(const std::optional<Url>& url)
{
    if (!url)
        return std::nullopt;
    const auto path = url->localFilePath();
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error))
        return std::nullopt;
    return url;
}

}

Qt::DropAction DraggableScreenshotPanel::runPlatformDrag(QDrag& drag)
{
    return drag.exec(Qt::CopyAction, Qt::CopyAction);
}

DraggableScreenshotPanel::DraggableScreenshotPanel(const QRect& contentRect, DragSession dragSession)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , sharedRecoveryProcessLease(&SharedRecoveryProcessLease::shared())
    , m_dragSession(std::move(dragSession))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(contentRect);
    // Where nothing composites, the panel is only its cards: the clear room around them would be black.
    UncompositedWindowMask::install(*this);
    // The presses are held back before any child sees them: the window's own events come first.
    winId();
    windowHandle()->installEventFilter(this);
}

DraggableScreenshotPanel::~DraggableScreenshotPanel() = default;

void DraggableScreenshotPanel::setContentView(QWidget* view)
{
    if (m_contentView == view)
        return;
    delete m_contentView;
    m_contentView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

bool DraggableScreenshotPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle() || !isMouseEvent(event->type()))
        return QWidget::eventFilter(watched, event);
    return handleMouseEvent(static_cast<QMouseEvent&>(*event));
}

// Answers whether the event is taken: held, dropped, or turned into a click or a drag.
bool DraggableScreenshotPanel::handleMouseEvent(QMouseEvent& event)
{
    if (!m_heldPress) {
        if (!isLeftPress(event))
            return false;
        m_heldPress.reset(event.clone());
        return true;
    }
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
        const auto press = std::move(m_heldPress);
        deliverClick(*press, event);
        return true;
    }
    if (event.type() == QEvent::MouseMove && (event.buttons() & Qt::LeftButton)) {
        if (QLineF(m_heldPress->position(), event.position()).length() <= dragThreshold)
            return true;
        m_heldPress.reset();
        startDrag();
        return true;
    }
    // Nothing else reaches the cards while a press is held.
    return true;
}

// The press and the release reach the view under the pointer at release, back to back.
void DraggableScreenshotPanel::deliverClick(const QMouseEvent& press, const QMouseEvent& release)
{
    QWidget* target = childAt(release.position().toPoint());
    if (!target)
        target = this;
    const QPointer<QWidget> receiver(target);
    for (const QMouseEvent* original : { &press, &release }) {
        if (!receiver)
            return;
        const QPointF local = receiver->mapFrom(this, original->position());
        QMouseEvent delivered(original->type(), local, original->scenePosition(), original->globalPosition(), original->button(),
            original->buttons(), original->modifiers(), original->pointingDevice());
        delivered.setTimestamp(original->timestamp());
        QCoreApplication::sendEvent(receiver, &delivered);
    }
}

void DraggableScreenshotPanel::startDrag()
{
    std::unique_ptr<QMimeData> item;
    try {
        requireLeaseReady();
        item = makePasteboardItem();
    } catch (const Error&) {
        // Not ready for new work: no drag, no click, nothing to tell.
        m_activeDragEntryID.reset();
        return;
    }
    if (!m_contentView)
        return;
    m_activeDragEntryID = dragEntryID;
    const auto geometry = dragImageGeometry(size(), dragCGImage ? std::optional(dragCGImage->size()) : std::nullopt);
    const QPointer<QDrag> drag = new QDrag(m_contentView);
    drag->setMimeData(item.release());
    drag->setPixmap(dragPixmap(geometry));
    drag->setHotSpot(QPointF(geometry.contents.width() / 2, geometry.contents.height() / 2).toPoint());
    const Qt::DropAction action = m_dragSession(*drag);
    if (drag)
        drag->deleteLater();
    draggingSessionEnded(action);
}

void DraggableScreenshotPanel::requireLeaseReady()
{
    if (sharedRecoveryProcessLease)
        sharedRecoveryProcessLease->requireReadyForNewOperation();
}

std::unique_ptr<QMimeData> DraggableScreenshotPanel::makePasteboardItem()
{
    requireLeaseReady();
    DragPayload payload;
    if (dragPayload) {
        requireLeaseReady();
        payload = *dragPayload;
    } else {
        requireLeaseReady();
        payload.sourceFileURL = existingFile(sourceFileURL);
        if (dragCGImage)
            payload.pngData = makePNGData(*dragCGImage, dragSourcePixelScale);
        requireLeaseReady();
    }
    auto item = std::make_unique<QMimeData>();
    if (payload.sourceFileURL)
        item->setUrls({ QUrl(QString::fromStdString(payload.sourceFileURL->string())) });
    if (payload.pngData)
        item->setData(pngMimeType, QByteArray(payload.pngData->data(), static_cast<qsizetype>(payload.pngData->size())));
    return item;
}

std::optional<std::string> DraggableScreenshotPanel::makePNGData(const QImage& image, double sourcePixelScale)
{
    return PreviewPanelDragPayload::makePNGData(image, sourcePixelScale);
}

DraggableScreenshotPanel::DragImageGeometry DraggableScreenshotPanel::dragImageGeometry(QSizeF panelSize, std::optional<QSize> imagePixelSize)
{
    const QSizeF box(std::min(dragImageMaximumSide, dragImagePanelShare * panelSize.width()),
        std::min(dragImageMaximumSide, dragImagePanelShare * panelSize.height()));
    if (!imagePixelSize)
        return { box, QSizeF() };
    const double aspect = static_cast<double>(imagePixelSize->width()) / std::max(imagePixelSize->height(), 1);
    const double boxAspect = box.width() / box.height();
    if (aspect > boxAspect)
        return { box, QSizeF(box.width(), box.width() / aspect) };
    return { box, QSizeF(box.height() * aspect, box.height()) };
}

// The picture at its fitted size. The box is centred on the pointer and the picture in the box, so
// the picture's centre is under the pointer; the box's clear margins are left out, since a window
// manager without compositing would show them opaque. Without a picture the toolkit shows its own
// drag cursor.
QPixmap DraggableScreenshotPanel::dragPixmap(const DragImageGeometry& geometry) const
{
    if (!dragCGImage || dragCGImage->isNull() || geometry.contents.isEmpty())
        return {};
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (geometry.contents * ratio).toSize().expandedTo(QSize(1, 1));
    QPixmap pixmap = QPixmap::fromImage(dragCGImage->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Handled after the toolkit's drag has wound down; a panel gone by then has nothing to do.
void DraggableScreenshotPanel::draggingSessionEnded(Qt::DropAction action)
{
    const bool accepted = action != Qt::IgnoreAction;
    QMetaObject::invokeMethod(
        this,
        [this, accepted] {
            const auto entryID = std::exchange(m_activeDragEntryID, std::nullopt);
            if (accepted && onDragCompleted)
                onDragCompleted(entryID);
        },
        Qt::QueuedConnection);
}

void DraggableScreenshotPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWindowManagerHints();
}

// Set before the window is mapped, so that the window manager reads them as it maps it.
void DraggableScreenshotPanel::applyWindowManagerHints()
{
    auto* hints = X11WindowHints::application();
    if (!hints)
        return;
    const auto window = static_cast<X11WindowHints::WindowID>(winId());
    hints->setStaysOnTop(window, true);
    hints->setOnAllDesktops(window, true);
    hints->setSkipsTaskbarAndPager(window, true);
}

void DraggableScreenshotPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
}

void DraggableScreenshotPanel::closeEvent(QCloseEvent* event)
{
    if (!m_hasInvokedWillClose) {
        m_hasInvokedWillClose = true;
        if (onWillClose)
            onWillClose();
    }
    QWidget::closeEvent(event);
}

}
