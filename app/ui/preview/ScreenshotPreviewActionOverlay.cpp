#include "app/ui/preview/ScreenshotPreviewActionOverlay.h"

#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/preview/ScreenshotPreviewControls.h"
#include "platform/text/Localizer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrovane {

namespace {

// A corner button inside a holder of its own size, which scales it as it comes and goes (the button's
// own presentation is its press).
QWidget* makeHolder(QWidget& parent)
{
    auto* holder = new QWidget(&parent);
    holder->setAttribute(Qt::WA_NoSystemBackground);
    holder->resize(PreviewCircleButton::side, PreviewCircleButton::side);
    new DSPresentationEffect(*holder);
    return holder;
}

void presentHolder(QWidget* holder, double presence, bool reduceMotion)
{
    if (!holder)
        return;
    const DSMovementTransition transition = dsMovementTransition(ScreenshotPreviewActionOverlay::cornerButtonScale, { 0.5, 0.5 }, reduceMotion);
    static_cast<DSPresentationEffect*>(holder->graphicsEffect())
        ->setPresentation({ .scale = transition.scale + (1 - transition.scale) * presence, .anchor = transition.anchor });
}

}

ScreenshotPreviewActionOverlay::ScreenshotPreviewActionOverlay(Actions actions, const Localizer& localizer, LiquidControlServices services,
    QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_localizer(localizer)
    , m_services(services)
    , m_closeHolder(makeHolder(*this))
    , m_close(new CloseButton(m_actions.close, localizer, services, m_closeHolder))
    , m_bubble(new PreviewTooltipBubble(*this, services.motionOrShared()))
    , m_effect(new DSPresentationEffect(*this))
    , m_presence(new DSMovementAnimator(0, [this](double presence) { applyPresence(presence); }, this))
{
    setObjectName("screenshotPreview_actionOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    m_close->setObjectName("screenshotPreview_close");
    m_bubble->setObjectName("screenshotPreview_copyTextBubble");
    applyPresence(0);
    hide();
}

ScreenshotPreviewActionOverlay::~ScreenshotPreviewActionOverlay() = default;

double ScreenshotPreviewActionOverlay::presence() const
{
    return m_presence->value();
}

void ScreenshotPreviewActionOverlay::rebuildLabelButtons(const ScreenshotPreviewCardFlags& flags)
{
    auto contents = ScreenshotPreviewCardLook::labelButtons(flags, m_localizer);
    if (contents.size() != m_labelButtons.size()) {
        for (TooltipButton* button : m_labelButtons)
            delete button;
        m_labelButtons.clear();
        for (auto& content : contents) {
            const auto& action = content.testID == "screenshotPreview_copy" ? m_actions.copy
                : content.testID == "screenshotPreview_save"                ? m_actions.save
                                                                             : m_actions.edit;
            auto* button = new TooltipButton(std::move(content), action, m_localizer, m_services, this);
            button->show();
            m_labelButtons.push_back(button);
        }
        return;
    }
    for (std::size_t index = 0; index < contents.size(); ++index)
        m_labelButtons[index]->setContent(std::move(contents[index]));
}

void ScreenshotPreviewActionOverlay::setFlags(const ScreenshotPreviewCardFlags& flags)
{
    if (m_hasFlags && flags == m_flags)
        return;
    m_hasFlags = true;
    m_flags = flags;
    rebuildLabelButtons(flags);
    if (flags.offersTextCopy && !m_copyText) {
        m_copyTextHolder = makeHolder(*this);
        m_copyText = new PreviewCornerIconButton(ScreenshotPreviewCardLook::copyTextButton(flags, m_localizer), m_actions.copyText, m_services,
            m_copyTextHolder);
        m_copyTextHolder->show();
    } else if (!flags.offersTextCopy && m_copyText) {
        delete m_copyTextHolder;
        m_copyTextHolder = nullptr;
        m_copyText = nullptr;
    } else if (m_copyText) {
        m_copyText->setContent(ScreenshotPreviewCardLook::copyTextButton(flags, m_localizer));
    }
    const auto bubble = flags.offersTextCopy ? ScreenshotPreviewCardLook::textStateBubble(flags, m_localizer) : std::nullopt;
    if (bubble)
        m_bubble->setText(QString::fromStdString(*bubble));
    placeControls();
    if (bubble.has_value() != m_bubble->isPresented())
        m_bubble->present(bubble.has_value(), bubble ? DS::Glass::Motion::settle : DS::Motion::quickFade);
    applyPresence(m_presence->value());
}

void ScreenshotPreviewActionOverlay::present(bool shown, const std::optional<DSAnimation>& animation)
{
    m_presented = shown;
    if (shown) {
        show();
        raise();
    }
    m_presence->animateTo(shown ? 1 : 0, animation);
}

void ScreenshotPreviewActionOverlay::applyPresence(double presence)
{
    const bool reduceMotion = m_services.motionOrShared().reduceMotion();
    m_effect->setPresentation({ .opacity = std::clamp(presence, 0.0, 1.0) });
    presentHolder(m_closeHolder, presence, reduceMotion);
    presentHolder(m_copyTextHolder, presence, reduceMotion);
    placeControls();
    if (presence <= 0 && !m_presented)
        hide();
}

// The row rises into place as the overlay comes: moved, not drawn moved, so a click lands where the
// button is seen.
void ScreenshotPreviewActionOverlay::placeControls()
{
    const QPointF rise = dsMovementOffset(0, buttonRise * (1 - std::clamp(m_presence->value(), 0.0, 1.0)), m_services.motionOrShared().reduceMotion());
    const int count = static_cast<int>(m_labelButtons.size());
    const int rowWidth = count * TooltipButton::tileSize.width() + std::max(0, count - 1) * rowSpacing;
    int x = (width() - rowWidth) / 2;
    const int y = (height() - TooltipButton::tileSize.height()) / 2 + static_cast<int>(std::lround(rise.y()));
    for (TooltipButton* button : m_labelButtons) {
        button->move(x, y);
        x += TooltipButton::tileSize.width() + rowSpacing;
    }
    m_closeHolder->move(cornerPadding, cornerPadding);
    m_closeHolder->raise();
    if (m_copyTextHolder) {
        m_copyTextHolder->move(width() - cornerPadding - m_copyTextHolder->width(), cornerPadding);
        m_copyTextHolder->raise();
    }
    const QSizeF plate = PreviewTooltipBubble::plateSize(m_bubble->text());
    m_bubble->place({ width() - cornerPadding - plate.width(), bubbleTop }, { 1, 0 });
    m_bubble->raise();
}

void ScreenshotPreviewActionOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void ScreenshotPreviewActionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = DSShapes::roundedRectangle(bounds, cornerRadius);
    painter.setClipPath(shape);
    painter.setOpacity(backdropOpacity);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Overlay::heavy));
    painter.setOpacity(glassOpacity);
    LiquidFloatingBarBackground { cornerRadius }.paint(painter, bounds);
}

}
