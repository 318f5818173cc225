#include "app/ui/preview/ScreenshotPreviewView.h"

#include "app/model/project/AppPreferences.h"
#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"
#include "app/screenshots/output/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/preview/ScreenshotPreviewCard.h"
#include "app/ui/preview/ScreenshotPreviewControls.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Layout = ScreenshotPreviewStackLayout;
using Status = ScreenshotPreviewPresentationState::ShortcutPermissionStatus;

}

ScreenshotPreviewView::ScreenshotPreviewView(ScreenshotPreviewStackStore& store, ScreenshotPreviewPresentationState& presentation, Callbacks callbacks,
    Services services, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_presentation(presentation)
    , m_callbacks(std::move(callbacks))
    , m_services(std::move(services))
    , m_feedback({ .store = store,
          .executor = m_services.controls.executorOrShared(),
          .dismiss =
              [this](const Uuid& id) {
                  if (m_callbacks.onDismiss)
                      m_callbacks.onDismiss(id);
              },
          .changed = [this] { scheduleRebuild(); } })
    , m_panelFrame({ .executor = m_services.controls.executorOrShared(),
          .reduceMotion = [this] { return reduceMotion(); },
          .suppressesStackMotion = [this] { return m_presentation.suppressesPreviewStackMotion.get(); },
          .canvasChanged =
              [this] {
                  placeCards();
                  placeBanner();
              } })
    , m_appearance(new DSMovementAnimator(0, [this](double value) { applyAppearance(value); }, this))
{
    if (!m_services.localizer)
        m_services.localizer = &Localizer::shared();
    if (!m_services.preferences)
        m_services.preferences = UserDefaults::standard();
    if (!m_services.isComposited)
        m_services.isComposited = &DesktopCompositing::applicationIsComposited;
    setObjectName(identifier);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    NotificationCenter& notifications = m_services.notifications ? *m_services.notifications : NotificationCenter::defaultCenter();
    m_copyObservation = notifications.addObserver(ScreenshotPreviewOutputCoordinator::didCopyNotification,
        [this](const std::any& outcome) { m_feedback.handleCopy(outcome); });
    m_textObservation = notifications.addObserver(ScreenshotPreviewTextRecognitionCoordinator::didFinishTextRecognitionNotification,
        [this](const std::any& outcome) { m_feedback.handleTextRecognition(outcome); });
    const auto rebuildSoon = [this](const auto&) { scheduleRebuild(); };
    m_connections.push_back(m_store.publishedEntries().changes().connect(rebuildSoon));
    m_connections.push_back(m_store.publishedActiveID().changes().connect(rebuildSoon));
    m_connections.push_back(m_presentation.saveInFlight.changes().connect(rebuildSoon));
    m_connections.push_back(m_presentation.previewHoverResetToken.changes().connect(rebuildSoon));
    m_connections.push_back(m_presentation.suppressesPreviewStackMotion.changes().connect(rebuildSoon));
    m_connections.push_back(m_presentation.shortcutPermissionStatus.changes().connect(rebuildSoon));
    m_connections.push_back(m_services.controls.motionOrShared().didChange().connect([this] { scheduleRebuild(); }));
    if (const auto* compositing = DesktopCompositing::applicationChanges())
        m_connections.push_back(compositing->connect([this] { scheduleRebuild(); }));
    applyAppearance(0);
    rebuild();
}

// The reporter goes first: the window's closing would otherwise report to a view already gone.
ScreenshotPreviewView::~ScreenshotPreviewView()
{
    removeReporter();
    m_connections.clear();
}

bool ScreenshotPreviewView::reduceMotion() const
{
    return m_services.controls.motionOrShared().reduceMotion();
}

ScreenshotPreviewStackLayout ScreenshotPreviewView::stackLayout() const
{
    return { .entryCount = m_store.entries().size(), .showsPermissionBanner = m_presentation.shortcutPermissionStatus.get() == Status::accessibilityDenied };
}

QSizeF ScreenshotPreviewView::canvas() const
{
    const Size size = stackLayout().canvasSize(bannerWidth);
    return { size.width, size.height };
}

QSize ScreenshotPreviewView::sizeHint() const
{
    const QSizeF size = canvas();
    return { static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())) };
}

std::vector<Uuid> ScreenshotPreviewView::stackAnimationKey() const
{
    std::vector<Uuid> key;
    std::ranges::transform(m_store.entries(), std::back_inserter(key), &Entry::id);
    return key;
}

QRectF ScreenshotPreviewView::stackFrame() const
{
    const QSizeF size = m_panelFrame.displayedStackCanvasSize().value_or(canvas());
    return { QPointF((width() - size.width()) / 2, height() - size.height()), size };
}

std::vector<ScreenshotPreviewCard*> ScreenshotPreviewView::cards() const
{
    std::vector<ScreenshotPreviewCard*> shown;
    for (const auto& entry : Layout::visibleEntries(m_store.entries())) {
        if (const auto found = m_cards.find(entry.id); found != m_cards.end() && found->second)
            shown.push_back(found->second);
    }
    return shown;
}

ScreenshotPreviewCard* ScreenshotPreviewView::card(const Uuid& id) const
{
    if (const auto found = m_cards.find(id); found != m_cards.end())
        return found->second;
    for (const auto& leaving : m_leavingCards) {
        if (leaving && leaving->entry().id == id)
            return leaving;
    }
    return nullptr;
}

std::optional<ScreenshotPreviewView::Entry> ScreenshotPreviewView::entry(const Uuid& id) const
{
    const auto& entries = m_store.entries();
    const auto found = std::ranges::find(entries, id, &Entry::id);
    return found == entries.end() ? std::nullopt : std::optional(*found);
}

// A card's control acts on its entry as the stack holds it at the time of the click.
std::function<void()> ScreenshotPreviewView::forEntry(const Uuid& id, void (ScreenshotPreviewView::*operation)(const Entry&))
{
    return [this, id, operation] {
        if (const auto current = entry(id))
            (this->*operation)(*current);
    };
}

// MARK: - Operations

void ScreenshotPreviewView::copy(const Entry& entry)
{
    if (m_callbacks.onCopy)
        m_callbacks.onCopy(entry);
}

void ScreenshotPreviewView::copyText(const Entry& entry)
{
    m_feedback.copyText(entry, m_callbacks.onCopyText);
}

void ScreenshotPreviewView::edit(const Entry& entry)
{
    if (!m_presentation.saveInFlight.get() && m_callbacks.onEdit)
        m_callbacks.onEdit(entry);
}

void ScreenshotPreviewView::save(const Entry& entry)
{
    if (!m_presentation.saveInFlight.get() && m_callbacks.onSave)
        m_callbacks.onSave(entry);
}

void ScreenshotPreviewView::close(const Entry& entry)
{
    if (m_callbacks.onDismiss)
        m_callbacks.onDismiss(entry.id);
}

void ScreenshotPreviewView::handleCardDoubleTap(const Entry& entry)
{
    const auto active = m_store.activeEntry();
    if (active && active->id == entry.id && !m_presentation.saveInFlight.get() && m_callbacks.onEdit)
        m_callbacks.onEdit(entry);
}

void ScreenshotPreviewView::handleCardHoverChange(bool inside, const std::optional<Uuid>& entryID)
{
    if (entryID) {
        const auto active = m_store.activeEntry();
        if (!active || active->id != *entryID)
            return;
    }
    if (m_callbacks.onHoverChange)
        m_callbacks.onHoverChange(inside);
    if (m_isHovered != inside) {
        m_isHovered = inside;
        scheduleRebuild();
    }
}

void ScreenshotPreviewView::handleShortcutHitFrameChange(const std::optional<QRectF>& frame, const Uuid& entryID)
{
    const auto active = m_store.activeEntry();
    if (!active || active->id != entryID || !m_callbacks.onShortcutHitFrameChange)
        return;
    if (!frame) {
        m_callbacks.onShortcutHitFrameChange(std::nullopt);
        return;
    }
    m_callbacks.onShortcutHitFrameChange(
        m_services.screenFrame ? m_services.screenFrame(*frame) : Rect { frame->x(), frame->y(), frame->width(), frame->height() });
}

// MARK: - State and lifecycle

void ScreenshotPreviewView::scheduleRebuild()
{
    // The store tells of a change before it takes the new value: the rebuild reads it a turn later.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    m_services.controls.executorOrShared().post([view = QPointer(this)] {
        if (view)
            view->rebuild();
    });
}

void ScreenshotPreviewView::rebuild()
{
    m_rebuildScheduled = false;
    const Seen now {
        .entryCount = m_store.entries().size(),
        .activeID = m_store.activeID(),
        .resetToken = m_presentation.previewHoverResetToken.get(),
        .status = m_presentation.shortcutPermissionStatus.get(),
        .reduceMotion = reduceMotion(),
    };
    if (m_isVisible && m_seen)
        reactToChanges(now);
    m_seen = now;
    auto key = stackAnimationKey();
    const bool stackMoved = key != m_stackAnimationKey;
    m_stackAnimationKey = std::move(key);
    const bool animates = stackMoved && !now.reduceMotion && !m_presentation.suppressesPreviewStackMotion.get();
    updateCards(animates ? std::optional(DS::Glass::Motion::settle) : std::nullopt);
    updateBanner();
    updateGeometry();
}

void ScreenshotPreviewView::reactToChanges(const Seen& now)
{
    const Seen& before = *m_seen;
    // Before the active card's handler, which forgets the displayed canvas when the last card goes.
    if (now.entryCount != before.entryCount)
        m_panelFrame.syncCanvasAndPanelFrameForStackChange(canvas());
    if (now.activeID != before.activeID) {
        if (!now.activeID)
            dropHover();
        m_feedback.reset();
        if (!now.activeID) {
            m_panelFrame.clearPendingShrink();
            m_panelFrame.setDisplayedStackCanvasSize(std::nullopt);
        }
    }
    if (now.resetToken != before.resetToken)
        dropHover();
    if (now.status != before.status) {
        m_panelFrame.clearPendingShrink();
        m_panelFrame.setDisplayedStackCanvasSize(canvas());
        m_panelFrame.syncPanelFrame(canvas(), !now.reduceMotion);
    }
    if (now.reduceMotion && !before.reduceMotion) {
        m_panelFrame.clearPendingShrink();
        m_panelFrame.setDisplayedStackCanvasSize(canvas());
        m_panelFrame.syncPanelFrame(canvas(), false);
    }
}

void ScreenshotPreviewView::dropHover()
{
    if (m_isHovered) {
        m_isHovered = false;
        scheduleRebuild();
    }
    if (m_callbacks.onHoverChange)
        m_callbacks.onHoverChange(false);
    if (m_callbacks.onShortcutHitFrameChange)
        m_callbacks.onShortcutHitFrameChange(std::nullopt);
}

void ScreenshotPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    appear();
}

void ScreenshotPreviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disappear();
}

void ScreenshotPreviewView::appear()
{
    m_panelFrame.capturePanelWindow(*window());
    // The changes that came before count as the starting point, not as changes.
    rebuild();
    m_panelFrame.setDisplayedStackCanvasSize(canvas());
    if (!m_isVisible) {
        m_isVisible = true;
        m_appearDrops = !reduceMotion();
        applyAppearance(m_appearance->value());
        m_appearance->animateTo(1, reduceMotion() ? DS::Motion::quickFade : DS::Glass::Motion::settle);
    }
    m_panelFrame.syncPanelFrame(canvas(), false);
}

void ScreenshotPreviewView::disappear()
{
    dropHover();
    m_feedback.reset();
    m_panelFrame.clearPendingShrink();
    m_panelFrame.setDisplayedStackCanvasSize(std::nullopt);
}

void ScreenshotPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
    placeBanner();
}

void ScreenshotPreviewView::applyAppearance(double value)
{
    const double offset = m_appearDrops ? appearOffset * (1 - value) : 0;
    for (const auto& [id, shown] : m_cards) {
        if (shown)
            shown->setStackAppearance(value, offset);
    }
    for (const auto& leaving : m_leavingCards) {
        if (leaving)
            leaving->setStackAppearance(value, offset);
    }
    if (m_bannerStack)
        static_cast<DSPresentationEffect*>(m_bannerStack->graphicsEffect())->setPresentation({ .opacity = value, .offset = { 0, offset } });
}

// MARK: - Cards

void ScreenshotPreviewView::updateCards(const std::optional<DSAnimation>& stackMotion)
{
    const auto visible = Layout::visibleEntries(m_store.entries());
    const auto active = m_store.activeEntry();
    const bool textRecognitionEnabled = AppPreferences::screenshotTextRecognitionEnabled(*m_services.preferences);
    const Localizer& localizer = *m_services.localizer;
    m_desktopComposites = m_services.isComposited();
    for (auto shown = m_cards.begin(); shown != m_cards.end();) {
        const Uuid id = shown->first;
        ++shown;
        if (std::ranges::find(visible, id, &Entry::id) == visible.end())
            removeCard(id, stackMotion);
    }
    for (std::size_t index = 0; index < visible.size(); ++index) {
        const Entry& entry = visible[index];
        ScreenshotPreviewCard* card = m_cards[entry.id];
        const double depth = static_cast<double>(visible.size() - 1 - index);
        if (card)
            card->setDesktopComposites(m_desktopComposites);
        if (!card) {
            card = makeCard(entry);
            card->setDepth(depth, std::nullopt);
            card->setPresent(false, std::nullopt);
            card->setPresent(true, stackMotion);
        }
        card->setEntry(entry);
        card->setDepth(depth, stackMotion);
        const bool isActive = active && active->id == entry.id;
        card->setFlags(ScreenshotPreviewCardFlags::of(entry, isActive, m_isHovered, m_feedback.states(), m_presentation.saveInFlight.get(),
                           textRecognitionEnabled),
            DS::Glass::Motion::settle);
        const bool isScreenshot = entry.project.mediaKind == MediaKind::screenshot;
        PreviewCardAccessibilityActions::of(*card, localizer)
            .setContent({ .label = ScreenshotPreviewCardLook::previewAccessibilityLabel(entry, localizer),
                .isActive = isActive,
                .includesCopy = isScreenshot,
                .onCopyText = isScreenshot && textRecognitionEnabled ? forEntry(entry.id, &ScreenshotPreviewView::copyText) : nullptr,
                .onCopy = forEntry(entry.id, &ScreenshotPreviewView::copy),
                .onEdit = forEntry(entry.id, &ScreenshotPreviewView::edit),
                .onSave = forEntry(entry.id, &ScreenshotPreviewView::save),
                .onClose = forEntry(entry.id, &ScreenshotPreviewView::close) });
        updateReporter(*card, isActive);
        card->raise();
    }
    if (m_bannerStack)
        m_bannerStack->raise();
    placeCards();
}

ScreenshotPreviewCard* ScreenshotPreviewView::makeCard(const Entry& entry)
{
    ScreenshotPreviewCard::Actions actions;
    actions.copy = forEntry(entry.id, &ScreenshotPreviewView::copy);
    actions.copyText = forEntry(entry.id, &ScreenshotPreviewView::copyText);
    actions.save = forEntry(entry.id, &ScreenshotPreviewView::save);
    actions.edit = forEntry(entry.id, &ScreenshotPreviewView::edit);
    actions.close = forEntry(entry.id, &ScreenshotPreviewView::close);
    actions.doubleClick = forEntry(entry.id, &ScreenshotPreviewView::handleCardDoubleTap);
    auto* card = new ScreenshotPreviewCard(entry, std::move(actions), *m_services.localizer, m_services.controls, this);
    card->setDesktopComposites(m_desktopComposites);
    // The card's actions for assistive technology come before it first shows.
    PreviewCardAccessibilityActions::of(*card, *m_services.localizer);
    m_cards[entry.id] = card;
    const double value = m_appearance->value();
    card->setStackAppearance(value, m_appearDrops ? appearOffset * (1 - value) : 0);
    card->show();
    return card;
}

// A card that leaves takes no more input and shows no actions while it fades out with the stack.
void ScreenshotPreviewView::removeCard(const Uuid& id, const std::optional<DSAnimation>& stackMotion)
{
    const auto found = m_cards.find(id);
    if (found == m_cards.end())
        return;
    const QPointer<ScreenshotPreviewCard> card = found->second;
    m_cards.erase(found);
    if (!card)
        return;
    if (card == m_reporterCard)
        removeReporter();
    auto flags = card->flags();
    flags.isActive = false;
    flags.showsActions = false;
    card->setFlags(flags, std::nullopt);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (auto* actions = PreviewCardAccessibilityActions::find(*card))
        actions->setContent({});
    m_leavingCards.push_back(card);
    card->setPresent(false, stackMotion, [this, card] {
        std::erase(m_leavingCards, card);
        if (card)
            card->deleteLater();
    });
}

void ScreenshotPreviewView::updateReporter(ScreenshotPreviewCard& card, bool isActive)
{
    if (!isActive) {
        if (m_reporterCard == &card)
            removeReporter();
        return;
    }
    const Uuid id = card.entry().id;
    const PreviewShortcutHitFrameReporter bridge {
        .resetToken = m_presentation.previewHoverResetToken.get(),
        .onChange = [this, id](const std::optional<QRectF>& frame) { handleShortcutHitFrameChange(frame, id); },
        .onHoverChange = [this, id](bool inside) { handleCardHoverChange(inside, id); },
    };
    if (m_reporter && m_reporterCard == &card) {
        bridge.updateView(*m_reporter);
        return;
    }
    removeReporter();
    m_reporter = bridge.makeView(card, m_services.controls.executorOrShared());
    if (m_services.mouseLocation)
        m_reporter->mouseLocationProvider = m_services.mouseLocation;
    m_reporterCard = &card;
}

void ScreenshotPreviewView::removeReporter()
{
    delete m_reporter.data();
    m_reporter = nullptr;
    m_reporterCard = nullptr;
}

// Every card has the same slot at the bottom centre of the canvas; its depth is drawn, not laid out.
void ScreenshotPreviewView::placeCards()
{
    const QRectF stack = stackFrame();
    const QPoint slot(static_cast<int>(std::floor(stack.center().x() - ScreenshotPreviewCard::frameSize.width() / 2.0)),
        static_cast<int>(std::floor(stack.bottom() - ScreenshotPreviewCard::frameSize.height())));
    for (const auto& [id, shown] : m_cards) {
        if (shown)
            shown->move(slot);
    }
    for (const auto& leaving : m_leavingCards) {
        if (leaving)
            leaving->move(slot);
    }
}

}
