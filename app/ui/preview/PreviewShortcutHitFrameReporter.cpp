#include "app/ui/preview/PreviewShortcutHitFrameReporter.h"

#include <QCursor>
#include <QEvent>
#include <QWindow>

namespace kestrovane {

namespace {

// QRectF's own comparison is fuzzy; a frame that moved by a fraction of a point has changed.
bool exactlyEqual(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

}

PreviewShortcutHitFrameReporter::ReportingView* PreviewShortcutHitFrameReporter::makeView(QWidget& card, MainExecutor& executor) const
{
    auto* view = new ReportingView(card, executor);
    view->resetToken = resetToken;
    view->onChange = onChange;
    view->onHoverChange = onHoverChange;
    return view;
}

void PreviewShortcutHitFrameReporter::updateView(ReportingView& view) const
{
    if (view.resetToken != resetToken) {
        view.resetToken = resetToken;
        view.forgetReports();
    }
    view.onChange = onChange;
    view.onHoverChange = onHoverChange;
    view.reportSoon();
}

PreviewShortcutHitFrameReporter::ReportingView::ReportingView(QWidget& card, MainExecutor& executor)
    : QWidget(&card)
    , mouseLocationProvider([] { return QPointF(QCursor::pos()); })
    , m_card(card)
    , m_executor(executor)
{
    setObjectName("screenshotPreview_hitFrameReporter");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(card.rect());
    lower();
    card.installEventFilter(this);
    show();
    followWindow();
    reportSoon();
}

PreviewShortcutHitFrameReporter::ReportingView::~ReportingView()
{
    stopObservingWindowFrameChanges();
    m_reconciliation.cancel();
    ++m_reconciliationGeneration;
}

void PreviewShortcutHitFrameReporter::ReportingView::forgetReports()
{
    m_lastFrame.reset();
    m_lastHovering = false;
}

void PreviewShortcutHitFrameReporter::ReportingView::reportSoon()
{
    m_executor.post([view = QPointer(this)] {
        if (view)
            view->report();
    });
}

std::optional<QRectF> PreviewShortcutHitFrameReporter::ReportingView::measuredFrame() const
{
    const QWidget* top = window();
    if (top == this || !top->isVisible() || top->isMinimized() || !isVisible())
        return std::nullopt;
    return QRectF(QPointF(mapToGlobal(QPointF(0, 0))), QSizeF(size()));
}

void PreviewShortcutHitFrameReporter::ReportingView::report()
{
    const auto frame = measuredFrame();
    if (!frame) {
        if (m_lastFrame) {
            m_lastFrame.reset();
            if (onChange)
                onChange(std::nullopt);
        }
        if (m_lastHovering) {
            m_lastHovering = false;
            if (onHoverChange)
                onHoverChange(false);
        }
        return;
    }
    if (!m_lastFrame || !exactlyEqual(*m_lastFrame, *frame)) {
        m_lastFrame = frame;
        if (onChange)
            onChange(frame);
    }
    const QPointF pointer = mouseLocationProvider ? mouseLocationProvider() : QPointF(QCursor::pos());
    const bool hovering = frame->adjusted(-hoverSlop, -hoverSlop, hoverSlop, hoverSlop).contains(pointer);
    if (hovering != m_lastHovering) {
        m_lastHovering = hovering;
        if (onHoverChange)
            onHoverChange(hovering);
    }
}

bool PreviewShortcutHitFrameReporter::ReportingView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
        // The card may be in another window now, or in none.
        followWindow();
        reportSoon();
        break;
    case QEvent::Resize:
        reportSoon();
        break;
    default:
        break;
    }
    return handled;
}

bool PreviewShortcutHitFrameReporter::ReportingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_card) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(m_card.rect());
            break;
        case QEvent::Move:
        case QEvent::Enter:
        case QEvent::Leave:
            report();
            break;
        case QEvent::Show:
        case QEvent::ParentChange:
            followWindow();
            reportSoon();
            break;
        default:
            break;
        }
    } else if (watched == m_observedWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            report();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window it is in now, if that is another one than it watches, or one whose platform window came
// since: its events, its screen and the reconciliation start over.
void PreviewShortcutHitFrameReporter::ReportingView::followWindow()
{
    QWidget* current = window();
    if (current == m_observedWindow && (m_screenObservation || !current->windowHandle()))
        return;
    startObservingWindowFrameChanges();
    startHoverReconciliationTimer();
}

void PreviewShortcutHitFrameReporter::ReportingView::startObservingWindowFrameChanges()
{
    stopObservingWindowFrameChanges();
    QWidget* current = window();
    m_observedWindow = current;
    if (current != &m_card && current != this)
        current->installEventFilter(this);
    if (QWindow* handle = current->windowHandle()) {
        m_screenObservation = connect(handle, &QWindow::screenChanged, this, [this] { report(); });
    }
}

void PreviewShortcutHitFrameReporter::ReportingView::stopObservingWindowFrameChanges()
{
    if (m_observedWindow && m_observedWindow != &m_card)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
    disconnect(m_screenObservation);
    m_screenObservation = {};
}

void PreviewShortcutHitFrameReporter::ReportingView::startHoverReconciliationTimer()
{
    m_reconciliation.cancel();
    scheduleReconciliation(++m_reconciliationGeneration);
}

// Brings the hover in line with the pointer also when no crossing event comes, as when the panel
// moves under a resting pointer.
void PreviewShortcutHitFrameReporter::ReportingView::scheduleReconciliation(std::uint64_t generation)
{
    m_reconciliation = m_executor.postAfter(reconciliationInterval, [view = QPointer(this), generation] {
        if (!view || view->m_reconciliationGeneration != generation)
            return;
        view->report();
        view->scheduleReconciliation(generation);
    });
}

}
