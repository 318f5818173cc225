#pragma once

#include "app/screenshots/session/ScreenshotPreviewSessionController.h"
#include "app/screenshots/shortcuts/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/stack/ScreenshotPreviewStackLayout.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/preview/PreviewShortcutHitFrameReporter.h"
#include "app/ui/preview/ScreenshotPreviewFeedback.h"
#include "app/ui/preview/ScreenshotPreviewPanelFrame.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class DSMovementAnimator;
class Localizer;
class ScreenshotPreviewCard;
class ScreenshotPreviewPermissionBannerLabel;

// The whole content of the preview's floating panel: the newest three captures of the stack as a
// fanned pile of cards, the newest in front and the older ones smaller, higher and fainter behind it;
// the banner while the preview's keys lack their permission; the card actions with their guards; the
// short feedback of copying and of text recognition; the pointer over the front card and that card's
// frame on screen, told to the owner so the preview's keys act only there; and the panel window kept
// at the stack's size about its bottom centre. It fades and rises into place when it first shows.
// Stack changes move with the settle motion unless motion is reduced or suppressed. Main thread only.
class ScreenshotPreviewView final : public QWidget {
public:
    using Entry = ScreenshotPreviewStackStore::Entry;
    using Callbacks = ScreenshotPreviewSessionController::ViewCallbacks;
    // A rectangle in the toolkit's global coordinates as a frame in the window system's.
    using ScreenFrame = std::function<Rect(const QRectF&)>;

    struct Services {
        // Motion, delays and the controls' haptics; the application's unless given.
        LiquidControlServices controls;
        // Where the copy and text outcomes are announced; the default centre unless given.
        NotificationCenter* notifications = nullptr;
        // Whether text recognition is on is read from here at every rebuild; the standard defaults
        // unless given.
        std::shared_ptr<const DefaultsReading> preferences;
        const Localizer* localizer = nullptr;
        // Opens the desktop's accessibility settings; nothing opens without it.
        std::function<void()> openAccessibilitySettings;
        // The toolkit's own coordinates unless given.
        ScreenFrame screenFrame;
        // The pointer in the toolkit's global coordinates, for the front card's reporter.
        std::function<QPointF()> mouseLocation;
        // Whether the desktop composites its windows, asked at each rebuild; the application's
        // desktop unless given.
        std::function<bool()> isComposited;
    };

    static constexpr const char* identifier = "screenshotPreview_root";
    static constexpr double bannerWidth = ScreenshotPreviewSessionController::bannerWidth;
    // The stack's drop before it first appears.
    static constexpr double appearOffset = 4;
    // The banner column's insets in the canvas.
    static constexpr double bannerTopInset = 4;

    ScreenshotPreviewView(ScreenshotPreviewStackStore&, ScreenshotPreviewPresentationState&, Callbacks, Services, QWidget* parent = nullptr);
    ~ScreenshotPreviewView() override;

    // The canvas of the stack's layout for the current cards and banner.
    QSize sizeHint() const override;
    ScreenshotPreviewStackLayout stackLayout() const;
    QSizeF canvas() const;
    // The ids of every entry in order; a change moves the stack.
    std::vector<Uuid> stackAnimationKey() const;

    const ScreenshotPreviewFeedback::States& feedback() const { return m_feedback.states(); }
    bool isHovered() const { return m_isHovered; }
    // Once it has appeared; it stays so.
    bool hasAppeared() const { return m_isVisible; }
    ScreenshotPreviewPanelFrame& panelFrame() { return m_panelFrame; }
    // The cards shown, oldest first; cards fading out are not among them.
    std::vector<ScreenshotPreviewCard*> cards() const;
    // The shown card of the entry, or the one fading out, or none.
    ScreenshotPreviewCard* card(const Uuid&) const;
    // None while no banner shows.
    QWidget* bannerStack() const { return m_bannerStack; }
    // The rectangle the canvas takes in the view: its bottom centre.
    QRectF stackFrame() const;

    // The per-card operations, with their guards.
    void copy(const Entry&);
    // Only while no recognition runs.
    void copyText(const Entry&);
    // Not while a save or an edit preparation is in flight.
    void edit(const Entry&);
    void save(const Entry&);
    void close(const Entry&);
    // Only the front card opens the editor, and not while a save is in flight.
    void handleCardDoubleTap(const Entry&);
    // Reports for an entry that is not the front one are dropped.
    void handleCardHoverChange(bool inside, const std::optional<Uuid>& entryID);
    void handleShortcutHitFrameChange(const std::optional<QRectF>&, const Uuid& entryID);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Seen {
        std::size_t entryCount = 0;
        std::optional<Uuid> activeID;
        Uuid resetToken;
        ScreenshotPreviewPresentationState::ShortcutPermissionStatus status {};
        bool reduceMotion = false;
    };

    bool reduceMotion() const;
    std::optional<Entry> entry(const Uuid&) const;
    std::function<void()> forEntry(const Uuid&, void (ScreenshotPreviewView::*)(const Entry&));
    void scheduleRebuild();
    void rebuild();
    void reactToChanges(const Seen& now);
    void dropHover();
    void appear();
    void disappear();
    void updateCards(const std::optional<DSAnimation>& stackMotion);
    ScreenshotPreviewCard* makeCard(const Entry&);
    void removeCard(const Uuid&, const std::optional<DSAnimation>&);
    void updateReporter(ScreenshotPreviewCard&, bool isActive);
    void removeReporter();
    void placeCards();
    void applyAppearance(double);
    // The banner: shown, hidden and placed.
    void updateBanner();
    void placeBanner();
    void openAccessibilitySettings();

    ScreenshotPreviewStackStore& m_store;
    ScreenshotPreviewPresentationState& m_presentation;
    Callbacks m_callbacks;
    Services m_services;
    ScreenshotPreviewFeedback m_feedback;
    ScreenshotPreviewPanelFrame m_panelFrame;
    bool m_isVisible = false;
    bool m_isHovered = false;
    // As the desktop answered at the last rebuild.
    bool m_desktopComposites = true;
    bool m_rebuildScheduled = false;
    std::optional<Seen> m_seen;
    bool m_appearDrops = false;
    DSMovementAnimator* m_appearance;
    std::map<Uuid, QPointer<ScreenshotPreviewCard>> m_cards;
    std::vector<QPointer<ScreenshotPreviewCard>> m_leavingCards;
    // Behind the front card only.
    QPointer<PreviewShortcutHitFrameReporter::ReportingView> m_reporter;
    QPointer<ScreenshotPreviewCard> m_reporterCard;
    std::vector<Uuid> m_stackAnimationKey;
    QWidget* m_bannerStack = nullptr;
    ScreenshotPreviewPermissionBannerLabel* m_banner = nullptr;
    NotificationCenter::Observation m_copyObservation;
    NotificationCenter::Observation m_textObservation;
    std::vector<Connection> m_connections;
};

}
