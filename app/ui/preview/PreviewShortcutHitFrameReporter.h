#pragma once

#include "platform/exec/MainExecutor.h"
#include "platform/uuid/Uuid.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrovane {

// What the front preview card hands to the view that measures it on screen: a reset token, and where
// the card's frame (in the toolkit's global coordinates) and the pointer's hover over it go. Made anew
// on every rebuild of the card; the view it makes stays while the card does.
struct PreviewShortcutHitFrameReporter {
    class ReportingView;

    Uuid resetToken;
    std::function<void(const std::optional<QRectF>&)> onChange;
    std::function<void(bool)> onHoverChange;

    // The card's view, covering the card and lying below its content; it takes no input.
    ReportingView* makeView(QWidget& card, MainExecutor&) const;
    // A new token first forgets what was reported, without telling anyone; then the receivers are
    // replaced and a report is asked for on the next turn.
    void updateView(ReportingView&) const;
};

// Measures its card's frame on screen whenever it may have changed (the card moved or was resized, the
// pointer entered or left it, its window moved, was resized, shown, hidden or changed screen, and
// ten times a second besides) and reports the frame and whether the pointer lies within it grown by
// one point, each only when its value changes: none and false while the card is not shown in a
// visible window. Frames are compared exactly. Main thread only; every deferred step holds the view
// weakly, so nothing is reported once it is gone.
class PreviewShortcutHitFrameReporter::ReportingView final : public QWidget {
public:
    static constexpr double reconciliationInterval = 0.1;
    // How far outside the frame the pointer still counts as over the card.
    static constexpr double hoverSlop = 1;

    ReportingView(QWidget& card, MainExecutor&);
    ~ReportingView() override;

    Uuid resetToken = Uuid::random();
    std::function<void(const std::optional<QRectF>&)> onChange;
    std::function<void(bool)> onHoverChange;
    // The pointer in the toolkit's global coordinates; the system's cursor unless replaced.
    std::function<QPointF()> mouseLocationProvider;

    // Forgets the last frame and hover without telling anyone.
    void forgetReports();
    // report() on the next turn of the main executor.
    void reportSoon();

protected:
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void report();
    std::optional<QRectF> measuredFrame() const;
    void followWindow();
    void startObservingWindowFrameChanges();
    void stopObservingWindowFrameChanges();
    void startHoverReconciliationTimer();
    void scheduleReconciliation(std::uint64_t generation);

    QWidget& m_card;
    MainExecutor& m_executor;
    std::optional<QRectF> m_lastFrame;
    bool m_lastHovering = false;
    QPointer<QWidget> m_observedWindow;
    QMetaObject::Connection m_screenObservation;
    MainExecutor::Scheduled m_reconciliation;
    std::uint64_t m_reconciliationGeneration = 0;
};

}
