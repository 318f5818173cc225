#pragma once

#include "app/screenshots/ScreenshotPreviewSessionController.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kestrovane {

class ScreenshotPreviewPresentationState;
class ScreenshotPreviewStackStore;

// The preview's card stack in its plainest form: the front card's picture with its actions (copy, copy
// text, save, edit and close), the cards behind it as plates above it, and the canvas of the stack's
// layout. Reports the pointer over the card and the card's frame in global coordinates as it moves,
// and resizes its shown panel about its bottom centre when the stack changes. Main thread only.
class ScreenshotPreviewCardView final : public QWidget {
public:
    using Callbacks = ScreenshotPreviewSessionController::ViewCallbacks;
    // A rectangle in the toolkit's global coordinates as a frame in the window system's.
    using ScreenFrame = std::function<Rect(const QRect&)>;

    ScreenshotPreviewCardView(ScreenshotPreviewStackStore&, ScreenshotPreviewPresentationState&, Callbacks, ScreenFrame, QWidget* parent = nullptr);
    ~ScreenshotPreviewCardView() override;

    // The canvas of the stack's layout for the current cards.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPushButton* addAction(const QString& title, const char* name, std::function<void(const ScreenshotPreviewStackStore::Entry&)> action);
    // After the store has taken its new value.
    void scheduleRefresh();
    void refresh();
    void placeCard();
    void resizePanelToCanvas();
    void reportHitFrame();
    void setHovering(bool);
    std::size_t backPlates() const;

    ScreenshotPreviewStackStore& m_store;
    ScreenshotPreviewPresentationState& m_presentation;
    Callbacks m_callbacks;
    ScreenFrame m_screenFrame;
    QWidget* m_card;
    QLabel* m_thumbnail;
    QPushButton* m_close = nullptr;
    bool m_hovering = false;
    bool m_refreshScheduled = false;
    QWidget* m_watchedWindow = nullptr;
    std::optional<Rect> m_reportedHitFrame;
    bool m_hasReportedHitFrame = false;
    Connection m_entriesConnection;
    Connection m_activeConnection;
    Connection m_hoverResetConnection;
    Connection m_statusConnection;
};

}
