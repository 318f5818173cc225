#include "app/ui/preview/ScreenshotPreviewCardView.h"

#include "app/screenshots/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/ScreenshotPreviewStackLayout.h"
#include "app/screenshots/ScreenshotPreviewStackStore.h"
#include "app/ui/preview/PreviewTextCopyFeedback.h"
#include "app/ui/preview/ScreenshotPreviewControls.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr int margin = 12;
constexpr double cornerRadius = 14;
// The corner buttons' inset from the card's corners.
constexpr int cornerPadding = 7;
// The text outcome's bubble hangs under the copy-text button.
constexpr int bubbleTop = 33;
const QColor cardColor(44, 44, 48);
const QColor backPlateColor(58, 58, 64);
const QColor edgeColor(255, 255, 255, 40);

}

ScreenshotPreviewCardView::ScreenshotPreviewCardView(ScreenshotPreviewStackStore& store, ScreenshotPreviewPresentationState& presentation,
    Callbacks callbacks, ScreenFrame screenFrame, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_presentation(presentation)
    , m_callbacks(std::move(callbacks))
    , m_screenFrame(std::move(screenFrame))
    , m_card(new QWidget(this))
    , m_thumbnail(new QLabel(m_card))
{
    setFocusPolicy(Qt::NoFocus);
    m_card->setObjectName("screenshotPreview_card");
    m_card->setAttribute(Qt::WA_Hover);
    m_card->installEventFilter(this);
    m_thumbnail->setObjectName("screenshotPreview_thumbnail");
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setMinimumSize(1, 1);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    column->addWidget(m_thumbnail, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch();
    m_copy = addTile("Copy", "Copy", "square.on.square", "screenshotPreview_copy", "Ctrl+C", [this](const auto& entry) { m_callbacks.onCopy(entry); });
    row->addWidget(m_copy);
    row->addWidget(addTile("Save", "Save", "arrow.down.to.line", "screenshotPreview_save", "Ctrl+S", [this](const auto& entry) { m_callbacks.onSave(entry); }));
    row->addWidget(
        addTile("Edit", "Open in Editor", "pencil.line", "screenshotPreview_edit", "Ctrl+E", [this](const auto& entry) { m_callbacks.onEdit(entry); }));
    row->addStretch();
    column->addLayout(row);
    const Localizer& localizer = Localizer::shared();
    m_close = new CloseButton(forFrontCard([this](const auto& entry) { m_callbacks.onDismiss(entry.id); }), localizer, {}, m_card);
    m_close->setObjectName("screenshotPreview_close");
    const std::string copyText = localizer.localizedString("Copy text");
    m_copyText = new PreviewCornerIconButton(
        { .systemName = "text.viewfinder", .accessibilityLabel = copyText, .helpText = copyText, .testID = "screenshotPreview_copyText" },
        forFrontCard([this](const auto& entry) { this->copyText(entry); }), {}, m_card);
    m_textBubble = new QLabel(m_card);
    m_textBubble->setObjectName("screenshotPreview_copyTextBubble");
    m_textBubble->setTextFormat(Qt::PlainText);
    m_textBubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textBubble->setStyleSheet("color: rgba(245, 245, 245, 224); background: rgba(24, 24, 28, 230); border-radius: 10px; padding: 4px 8px;");
    m_textBubble->hide();
    m_textFeedback = std::make_unique<PreviewTextCopyFeedback>(
        [this](double delay, std::function<void()> clear) { QTimer::singleShot(static_cast<int>(delay * 1000), this, std::move(clear)); },
        [this] { refreshCopyTextButton(); });
    m_textObservation = NotificationCenter::defaultCenter().addObserver(
        ScreenshotPreviewTextRecognitionCoordinator::didFinishTextRecognitionNotification, [this](const std::any& object) {
            const auto* outcome = std::any_cast<ScreenshotPreviewTextRecognitionOutcome>(&object);
            if (!outcome)
                return;
            const auto id = Uuid::fromString(outcome->entryID);
            const auto& entries = m_store.entries();
            const bool inStack = id && std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.id == *id; });
            m_textFeedback->handle(*outcome, inStack);
        });
    PreviewCardAccessibilityActions::of(*m_card, localizer);

    m_entriesConnection = m_store.publishedEntries().changes().connect([this](const auto&) { scheduleRefresh(); });
    m_activeConnection = m_store.publishedActiveID().changes().connect([this](const auto&) { scheduleRefresh(); });
    m_statusConnection = m_presentation.shortcutPermissionStatus.changes().connect([this](const auto&) { scheduleRefresh(); });
    // A reset of the hover routing starts the tracking over: the next entry of the pointer counts.
    m_hoverResetConnection = m_presentation.previewHoverResetToken.changes().connect([this](const auto&) { m_hovering = false; });
    refresh();
}

ScreenshotPreviewCardView::~ScreenshotPreviewCardView() = default;

std::function<void()> ScreenshotPreviewCardView::forFrontCard(std::function<void(const ScreenshotPreviewStackStore::Entry&)> action)
{
    return [this, action = std::move(action)] {
        // The card shown may be behind the store by a turn; the action is for the card in front now.
        if (const auto entry = m_store.activeEntry())
            action(*entry);
    };
}

TooltipButton* ScreenshotPreviewCardView::addTile(std::string label, std::string tooltip, std::string systemName, std::string testID,
    std::string shortcut, std::function<void(const ScreenshotPreviewStackStore::Entry&)> action)
{
    const Localizer& localizer = Localizer::shared();
    return new TooltipButton({ .label = localizer.localizedString(label),
                                 .tooltip = localizer.localizedString(tooltip),
                                 .systemName = std::move(systemName),
                                 .testID = std::move(testID),
                                 .shortcut = std::move(shortcut) },
        forFrontCard(std::move(action)), localizer, {}, m_card);
}

std::size_t ScreenshotPreviewCardView::backPlates() const
{
    const std::size_t count = m_store.entries().size();
    return count > 1 ? std::min(count, ScreenshotPreviewStackLayout::maximumFannedCards) - 1 : 0;
}

QSize ScreenshotPreviewCardView::sizeHint() const
{
    using Status = ScreenshotPreviewPresentationState::ShortcutPermissionStatus;
    const ScreenshotPreviewStackLayout layout {
        .entryCount = m_store.entries().size(),
        .showsPermissionBanner = m_presentation.shortcutPermissionStatus.get() == Status::accessibilityDenied,
    };
    const Size size = layout.canvasSize(ScreenshotPreviewSessionController::bannerWidth);
    return { static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)) };
}

void ScreenshotPreviewCardView::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        refresh();
    });
}

void ScreenshotPreviewCardView::refresh()
{
    const auto entry = m_store.activeEntry();
    m_card->setVisible(entry.has_value());
    const bool isScreenshot = entry && entry->project.mediaKind == MediaKind::screenshot;
    m_copy->setVisible(isScreenshot);
    m_copyText->setVisible(isScreenshot);
    const Localizer& localizer = Localizer::shared();
    PreviewCardAccessibilityActions::of(*m_card, localizer)
        .setContent({ .label = localizer.localizedString(isScreenshot ? "Screenshot preview" : "Video preview"),
            .isActive = entry.has_value(),
            .includesCopy = isScreenshot,
            .onCopyText = isScreenshot ? forFrontCard([this](const auto& front) { copyText(front); }) : nullptr,
            .onCopy = forFrontCard([this](const auto& front) { m_callbacks.onCopy(front); }),
            .onEdit = forFrontCard([this](const auto& front) { m_callbacks.onEdit(front); }),
            .onSave = forFrontCard([this](const auto& front) { m_callbacks.onSave(front); }),
            .onClose = forFrontCard([this](const auto& front) { m_callbacks.onDismiss(front.id); }) });
    if (entry) {
        const auto& image = entry->thumbnail;
        const QSize box = m_thumbnail->size().isEmpty() ? QSize(277, 140) : m_thumbnail->size();
        QPixmap pixmap;
        if (image && !image->isNull()) {
            pixmap = QPixmap::fromImage(image->scaled(box * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(devicePixelRatioF());
        }
        m_thumbnail->setPixmap(pixmap);
    }
    refreshCopyTextButton();
    updateGeometry();
    resizePanelToCanvas();
    placeCard();
    update();
    reportHitFrame();
}

// The panel grows and shrinks about its bottom centre, where it sits on the screen.
void ScreenshotPreviewCardView::resizePanelToCanvas()
{
    QWidget* panel = window();
    if (panel == this || !panel->isVisible())
        return;
    const QSize canvas = sizeHint();
    if (panel->size() == canvas)
        return;
    const QRect old = panel->geometry();
    panel->setGeometry(old.center().x() - canvas.width() / 2, old.bottom() + 1 - canvas.height(), canvas.width(), canvas.height());
}

void ScreenshotPreviewCardView::placeCard()
{
    const int raised = static_cast<int>(ScreenshotPreviewStackLayout::fanStep * static_cast<double>(backPlates()));
    m_card->setGeometry(margin, margin + raised, std::max(0, width() - 2 * margin), std::max(0, height() - 2 * margin - raised));
    m_close->move(cornerPadding, cornerPadding);
    m_close->raise();
    m_copyText->move(m_card->width() - cornerPadding - m_copyText->width(), cornerPadding);
    m_copyText->raise();
    m_textBubble->adjustSize();
    m_textBubble->move(m_card->width() - cornerPadding - m_textBubble->width(), bubbleTop);
    m_textBubble->raise();
}

// One recognition at a time, whichever card asked.
void ScreenshotPreviewCardView::copyText(const ScreenshotPreviewStackStore::Entry& entry)
{
    if (m_textFeedback->isRecognizing())
        return;
    m_textFeedback->beginRecognizing(entry.id);
    if (m_callbacks.onCopyText)
        m_callbacks.onCopyText(entry);
}

void ScreenshotPreviewCardView::refreshCopyTextButton()
{
    const auto entry = m_store.activeEntry();
    if (!entry)
        return;
    const Localizer& localizer = Localizer::shared();
    const auto state = m_textFeedback->buttonState(entry->id, localizer);
    auto content = m_copyText->content();
    content.systemName = state.systemName;
    content.isLoading = state.isLoading;
    content.isDisabled = state.isDisabled;
    content.helpText = state.helpText;
    content.suppressesTooltip = state.bubble.has_value();
    m_copyText->setContent(std::move(content));
    m_textBubble->setText(QString::fromStdString(state.bubble.value_or(std::string())));
    m_textBubble->setVisible(state.bubble.has_value() && entry->project.mediaKind == MediaKind::screenshot);
    placeCard();
}

void ScreenshotPreviewCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
    reportHitFrame();
}

void ScreenshotPreviewCardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWidget* panel = window(); panel != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = panel;
        panel->installEventFilter(this);
    }
    refresh();
}

bool ScreenshotPreviewCardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card) {
        if (event->type() == QEvent::HoverEnter)
            setHovering(true);
        else if (event->type() == QEvent::HoverLeave)
            setHovering(false);
    } else if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            QTimer::singleShot(0, this, [this] { reportHitFrame(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenshotPreviewCardView::setHovering(bool hovering)
{
    m_hovering = hovering;
    if (m_callbacks.onHoverChange)
        m_callbacks.onHoverChange(hovering);
}

// Told only when it changes; none while no card is on screen.
void ScreenshotPreviewCardView::reportHitFrame()
{
    std::optional<Rect> frame;
    if (m_card->isVisible() && window()->isVisible() && m_screenFrame)
        frame = m_screenFrame(QRect(m_card->mapToGlobal(QPoint(0, 0)), m_card->size()));
    if (m_hasReportedHitFrame && frame == m_reportedHitFrame)
        return;
    m_hasReportedHitFrame = true;
    m_reportedHitFrame = frame;
    if (m_callbacks.onShortcutHitFrameChange)
        m_callbacks.onShortcutHitFrameChange(frame);
}

void ScreenshotPreviewCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The cards behind the front one peek out above it, each a little narrower.
    for (std::size_t plate = backPlates(); plate > 0; --plate) {
        const double inset = 10.0 * static_cast<double>(plate);
        const double rise = ScreenshotPreviewStackLayout::fanStep * static_cast<double>(plate);
        painter.setPen(edgeColor);
        painter.setBrush(backPlateColor);
        painter.drawRoundedRect(card.adjusted(inset, -rise, -inset, -rise), cornerRadius, cornerRadius);
    }
    if (!m_card->isVisible())
        return;
    painter.setPen(edgeColor);
    painter.setBrush(cardColor);
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
}

}
