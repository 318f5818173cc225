#pragma once

#include "app/screenshots/ScreenshotPreviewSessionController.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kestrovane {

class CloseButton;
class PreviewCornerIconButton;
class PreviewTextCopyFeedback;
class TooltipButton;

class ScreenshotPreviewPresentationState;
class ScreenshotPreviewStackStore;

// The preview's card stack in its plainest form: the front card's picture with its actions (the copy,
// save and edit tiles, the close button at its top-leading corner and the copy-text button at its
// top-trailing one; copying only for screenshots), read by assistive technology as one element with
// those actions, the cards behind it as plates above it, and the canvas of the stack's
// layout. The copy-text button spins while its card's text is recognised and then shows the outcome
// that the text-recognition coordinator announces on the default notification centre. Reports the pointer over the card and the card's frame in global coordinates as it moves,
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
    // Runs the action for the card in front now, if there is one.
    std::function<void()> forFrontCard(std::function<void(const ScreenshotPreviewStackStore::Entry&)> action);
    TooltipButton* addTile(std::string label, std::string tooltip, std::string systemName, std::string testID, std::string shortcut,
        std::function<void(const ScreenshotPreviewStackStore::Entry&)> action);
    // After the store has taken its new value.
    void scheduleRefresh();
    void refresh();
    void copyText(const ScreenshotPreviewStackStore::Entry&);
    void refreshCopyTextButton();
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
    TooltipButton* m_copy = nullptr;
    CloseButton* m_close = nullptr;
    PreviewCornerIconButton* m_copyText = nullptr;
    QLabel* m_textBubble = nullptr;
    std::unique_ptr<PreviewTextCopyFeedback> m_textFeedback;
    NotificationCenter::Observation m_textObservation;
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
