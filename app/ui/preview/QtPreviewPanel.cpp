#include "app/ui/preview/QtPreviewPanel.h"

#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/preview/DraggableScreenshotPanel.h"
#include "app/ui/preview/ScreenshotPreviewView.h"

namespace kestrovane {

std::shared_ptr<QtPreviewPanel> QtPreviewPanel::make(const Environment& environment, ScreenshotPreviewSessionController::ViewCallbacks callbacks)
{
    auto* panel = new DraggableScreenshotPanel(QRect());
    panel->setObjectName(identifier);
    panel->setPalette(KestrovaneAppearance::forcedDark());
    auto* stack = new ScreenshotPreviewView(environment.stackStore, environment.presentationState, std::move(callbacks),
        { .controls = { .executor = &environment.mainExecutor },
            .openAccessibilitySettings = environment.openAccessibilitySettings,
            .screenFrame = environment.screenFrame });
    QWidget* hosting = KestrovaneAppearance::hostingView(stack);
    // The panel itself is clear: only the cards are drawn.
    hosting->setAutoFillBackground(false);
    panel->setContentView(hosting);
    return std::make_shared<QtPreviewPanel>(*panel, environment.windowOf(*panel));
}

QtPreviewPanel::QtPreviewPanel(DraggableScreenshotPanel& panel, std::shared_ptr<AppWindow> window)
    : m_panel(&panel)
    , m_window(std::move(window))
{
}

// The widget may be inside one of its own callbacks (a drag's end consumes the last card).
QtPreviewPanel::~QtPreviewPanel()
{
    if (m_panel) {
        m_panel->onDragCompleted = nullptr;
        m_panel->onWillClose = nullptr;
        m_panel->deleteLater();
    }
}

DraggableScreenshotPanel* QtPreviewPanel::widget() const
{
    return m_panel;
}

Size QtPreviewPanel::fittingSize() const
{
    const QWidget* content = m_panel ? m_panel->contentView() : nullptr;
    const QSize size = content ? content->sizeHint() : QSize();
    return { static_cast<double>(size.width()), static_cast<double>(size.height()) };
}

std::optional<Uuid> QtPreviewPanel::dragEntryID() const
{
    return m_panel ? m_panel->dragEntryID : std::nullopt;
}

std::shared_ptr<const QImage> QtPreviewPanel::dragImage() const
{
    return m_panel ? m_panel->dragCGImage : nullptr;
}

void QtPreviewPanel::setDragSource(const DragSource& source)
{
    if (!m_panel)
        return;
    m_panel->dragEntryID = source.entryID;
    m_panel->sourceFileURL = source.sourceFileURL;
    m_panel->dragCGImage = source.image;
    m_panel->dragSourcePixelScale = source.pixelScale;
}

std::optional<PreviewPanelDragPayload> QtPreviewPanel::dragPayload() const
{
    return m_panel ? m_panel->dragPayload : std::nullopt;
}

void QtPreviewPanel::setDragPayload(std::optional<PreviewPanelDragPayload> payload)
{
    if (m_panel)
        m_panel->dragPayload = std::move(payload);
}

SharedRecoveryProcessLease* QtPreviewPanel::sharedRecoveryProcessLease() const
{
    return m_panel ? m_panel->sharedRecoveryProcessLease : nullptr;
}

void QtPreviewPanel::setOnDragCompleted(std::function<void(const std::optional<Uuid>&)> handler)
{
    if (m_panel)
        m_panel->onDragCompleted = std::move(handler);
}

void QtPreviewPanel::setOnWillClose(std::function<void()> handler)
{
    if (m_panel)
        m_panel->onWillClose = std::move(handler);
}

}
