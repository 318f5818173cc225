#include "app/ui/preview/ScreenshotPreviewCard.h"

#include "app/screenshots/stack/ScreenshotPreviewStackLayout.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/preview/ScreenshotPreviewMediaInfoBar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Layout = ScreenshotPreviewStackLayout;

// The deepest shadow's reach past the card: its blur and its drop.
constexpr int deepestShadowRadius = 12;
constexpr int deepestShadowDrop = 4;
// How far above its frame the card is drawn at the back of the stack.
const double highestRise = Layout::placement(static_cast<double>(Layout::maximumFannedCards - 1)).rise;

DSMovementAnimator* animator(double initial, QWidget& card, std::function<void()> follow)
{
    return new DSMovementAnimator(initial, [follow = std::move(follow)](double) { follow(); }, &card);
}

}

ScreenshotPreviewCard::ScreenshotPreviewCard(Entry entry, Actions actions, const Localizer& localizer, LiquidControlServices services,
    QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_actions(std::move(actions))
    , m_localizer(localizer)
    , m_services(services)
    , m_overlay(new ScreenshotPreviewActionOverlay(m_actions, localizer, services, this))
    , m_effect(new DSPresentationEffect(*this))
{
    const auto follow = [this] { updatePresentation(); };
    const ScreenshotPreviewCardShadow resting = ScreenshotPreviewCardShadow::of(false, false);
    m_depth = animator(0, *this, follow);
    m_presence = animator(1, *this, [this] {
        updatePresentation();
        if (!m_present && m_presence->value() <= 0 && m_whenGone)
            std::exchange(m_whenGone, nullptr)();
    });
    m_hoverScale = animator(1, *this, follow);
    m_shadowOpacity = animator(resting.opacity, *this, follow);
    m_shadowRadius = animator(resting.radius, *this, follow);
    m_shadowY = animator(resting.y, *this, follow);
    setObjectName("screenshotPreview_card");
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(frameSize);
    m_overlay->setGeometry(pictureFrame().toAlignedRect());
    // What is drawn reaches past the frame by the shadow and, upwards, by the card's rise too.
    const qreal shadowReach = DSShadowCache::margin(deepestShadowRadius);
    m_effect->setBackdrop([this](QPainter& painter, const QRectF& bounds) { paintShadow(painter, bounds); },
        QMarginsF(shadowReach, shadowReach + highestRise, shadowReach, shadowReach + deepestShadowDrop));
    updatePresentation();
}

ScreenshotPreviewCard::~ScreenshotPreviewCard() = default;

QRectF ScreenshotPreviewCard::pictureFrame()
{
    return QRectF(QPointF(padding, padding), QSizeF(frameSize.width() - 2 * padding, frameSize.height() - 2 * padding));
}

QRectF ScreenshotPreviewCard::pictureRect(QSizeF imageSize, bool fills)
{
    const QRectF frame = pictureFrame();
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return {};
    const double across = frame.width() / imageSize.width();
    const double down = frame.height() / imageSize.height();
    const double scale = fills ? std::max(across, down) : std::min(across, down);
    const QSizeF size = imageSize * scale;
    return { frame.center() - QPointF(size.width() / 2, size.height() / 2), size };
}

qreal ScreenshotPreviewCard::backingScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : fallbackBackingScale;
}

void ScreenshotPreviewCard::setEntry(Entry entry)
{
    const bool pictureChanged = entry.thumbnail != m_entry.thumbnail || entry.project.mediaKind != m_entry.project.mediaKind;
    m_entry = std::move(entry);
    if (pictureChanged)
        m_pictureKey.clear();
    update();
}

void ScreenshotPreviewCard::setFlags(const ScreenshotPreviewCardFlags& flags, const std::optional<DSAnimation>& animation)
{
    const bool reduceMotion = m_services.motionOrShared().reduceMotion();
    const bool showsActionsChanged = flags.showsActions != m_flags.showsActions;
    m_flags = flags;
    m_overlay->setFlags(flags);
    if (showsActionsChanged || flags.showsActions != m_overlay->isPresented())
        m_overlay->present(flags.showsActions, animation);
    const ScreenshotPreviewCardShadow shadow = ScreenshotPreviewCardShadow::of(flags.isActive, flags.showsActions);
    m_shadowOpacity->animateTo(shadow.opacity, animation);
    m_shadowRadius->animateTo(shadow.radius, animation);
    m_shadowY->animateTo(shadow.y, animation);
    m_hoverScale->animateTo(flags.showsActions && !reduceMotion ? Layout::hoveredFrontCardScale : 1, animation);
    update();
}

void ScreenshotPreviewCard::setDepth(double depth, const std::optional<DSAnimation>& animation)
{
    m_depth->animateTo(depth, animation);
}

double ScreenshotPreviewCard::depth() const
{
    return m_depth->value();
}

void ScreenshotPreviewCard::setPresent(bool present, const std::optional<DSAnimation>& animation, std::function<void()> whenGone)
{
    m_present = present;
    m_whenGone = present ? nullptr : std::move(whenGone);
    if (!present && m_presence->value() <= 0) {
        if (m_whenGone)
            std::exchange(m_whenGone, nullptr)();
        return;
    }
    m_presence->animateTo(present ? 1 : 0, animation);
}

void ScreenshotPreviewCard::setDesktopComposites(bool composites)
{
    if (composites == m_desktopComposites)
        return;
    m_desktopComposites = composites;
    updatePresentation();
}

void ScreenshotPreviewCard::setStackAppearance(double opacity, double offsetY)
{
    m_stackOpacity = opacity;
    m_stackOffset = offsetY;
    updatePresentation();
}

DSPresentation ScreenshotPreviewCard::presentation() const
{
    return m_effect->presentation();
}

ScreenshotPreviewCardShadow ScreenshotPreviewCard::shadow() const
{
    return { m_shadowOpacity->value(), m_shadowRadius->value(), m_shadowY->value() };
}

// One scale about the bottom edge stands for both the depth's scale about the centre and the hovered
// card's about its bottom: the offset makes up for the anchor.
void ScreenshotPreviewCard::updatePresentation()
{
    const Layout::CardPlacement placement = Layout::placement(m_depth->value());
    const double halfHeight = frameSize.height() / 2.0;
    const double faded = std::clamp(placement.opacity * m_presence->value() * m_stackOpacity, 0.0, 1.0);
    const double whole = m_present && placement.opacity > 0 ? 1 : 0;
    m_effect->setPresentation({
        .opacity = m_desktopComposites ? faded : whole,
        .scale = placement.scale * m_hoverScale->value(),
        .anchor = { 0.5, 1 },
        .offset = { 0, -placement.rise + (placement.scale - 1) * halfHeight + m_stackOffset },
    });
    m_effect->update();
}

void ScreenshotPreviewCard::paintShadow(QPainter& painter, const QRectF& bounds) const
{
    const ScreenshotPreviewCardShadow current = shadow();
    RGBAColor color = DS::Shadow::panelColor;
    color.a *= std::clamp(current.opacity, 0.0, 1.0);
    DSShadowCache::shared().draw(painter, bounds, static_cast<int>(cornerRadius), static_cast<int>(std::lround(current.radius)), color,
        QPointF(0, current.y));
}

const QPixmap& ScreenshotPreviewCard::picture()
{
    const auto& image = m_entry.thumbnail;
    const bool fills = m_entry.project.mediaKind == MediaKind::video;
    const QRectF target = image ? pictureRect(QSizeF(image->size()), fills) : QRectF();
    const qreal scale = backingScale();
    const QSize pixels = (target.size() * scale).toSize();
    const QString key = QString::number(reinterpret_cast<quintptr>(image.get())) + '|' + QString::number(pixels.width()) + 'x'
        + QString::number(pixels.height());
    if (key == m_pictureKey)
        return m_picture;
    m_pictureKey = key;
    m_picture = QPixmap();
    if (image && !image->isNull() && !pixels.isEmpty()) {
        m_picture = QPixmap::fromImage(image->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_picture.setDevicePixelRatio(scale);
    }
    return m_picture;
}

void ScreenshotPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFace(painter);
}

void ScreenshotPreviewCard::paintFace(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    const QPainterPath shape = DSShapes::roundedRectangle(bounds, cornerRadius);
    painter.setClipPath(shape);
    // Under the glass the card is solid: nothing blurs what lies behind it here, so a card behind
    // would show through its frame as a second picture.
    painter.fillPath(shape, DS::Colors::resolved(DS::Colors::System::windowBackground));
    LiquidFloatingBarBackground { cornerRadius }.paint(painter, bounds);

    const QRectF frame = pictureFrame();
    painter.save();
    painter.setClipPath(DSShapes::roundedRectangle(frame, pictureCornerRadius), Qt::IntersectClip);
    const QPixmap& pixmap = picture();
    if (!pixmap.isNull())
        painter.drawPixmap(pictureRect(QSizeF(m_entry.thumbnail->size()), m_entry.project.mediaKind == MediaKind::video), pixmap,
            QRectF(pixmap.rect()));
    painter.restore();

    const auto* video = std::get_if<Entry::Video>(&m_entry.mediaInfo);
    if (video && m_flags.isActive)
        ScreenshotPreviewMediaInfoBar::of(*video, m_localizer).paint(painter, frame);
}

void ScreenshotPreviewCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && m_actions.doubleClick)
        m_actions.doubleClick();
}

}
