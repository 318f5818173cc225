#include "app/ui/editor/annotation-canvas/VideoAnnotationChipOutlines.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr int shadowRadius = 1;

QRectF mixedRect(const QRectF& a, const QRectF& b, double t)
{
    return { a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
        a.height() + (b.height() - a.height()) * t };
}

QRectF toQRectF(const Rect& rect) { return { rect.x, rect.y, rect.width, rect.height }; }

// Decoration only: assistive technology passes over it.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

}

std::optional<DSAnimation> VideoAnnotationChipOutlines::settleMotion() { return dsMovementAnimation(DS::Glass::Motion::settle); }

VideoAnnotationChipOutlines::VideoAnnotationChipOutlines(QWidget* parent, Motion motion)
    : QWidget(parent)
    , m_motionChoice(std::move(motion))
    , m_motion(new DSMovementAnimator(1, [this](double progress) { step(progress); }, this))
{
    setObjectName("editorPreview_videoAnnotationChipOutlines");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    DSAccessible::installFactory();
}

VideoAnnotationChipOutlines::~VideoAnnotationChipOutlines() = default;

void VideoAnnotationChipOutlines::setBoxes(std::vector<OutlineBox> boxes)
{
    if (boxes == m_target)
        return;
    // Each move starts from what shows now.
    std::vector<Outline> next;
    for (const Shown& now : shown()) {
        const auto kept = std::ranges::find(boxes, now.id, &OutlineBox::id);
        next.push_back({ now.id, now.rect, kept == boxes.end() ? now.rect : toQRectF(kept->rect), now.opacity, kept == boxes.end() ? 0.0 : 1.0 });
    }
    for (const OutlineBox& box : boxes)
        if (std::ranges::find(next, box.id, &Outline::id) == next.end())
            next.push_back({ box.id, toQRectF(box.rect), toQRectF(box.rect), 0, 1 });
    m_outlines = std::move(next);
    m_target = std::move(boxes);
    m_motion->jumpTo(0);
    m_motion->animateTo(1, m_motionChoice ? m_motionChoice() : std::nullopt);
}

QAccessibleInterface* VideoAnnotationChipOutlines::createAccessibleInterface() { return new HiddenAccessible(this); }

std::vector<VideoAnnotationChipOutlines::Shown> VideoAnnotationChipOutlines::shown() const
{
    std::vector<Shown> now;
    for (const Outline& outline : m_outlines) {
        const double opacity = outline.fromOpacity + (outline.toOpacity - outline.fromOpacity) * m_progress;
        if (opacity > 0)
            now.push_back({ outline.id, mixedRect(outline.from, outline.to, m_progress), opacity });
    }
    return now;
}

void VideoAnnotationChipOutlines::step(double progress)
{
    m_progress = progress;
    if (progress >= 1)
        std::erase_if(m_outlines, [](const Outline& outline) { return outline.toOpacity <= 0; });
    update();
}

// The outlines are drawn into one picture whose shadow the kit casts, so the shadow lies under every
// stroke alike.
void VideoAnnotationChipOutlines::paintEvent(QPaintEvent*)
{
    const std::vector<Shown> outlines = shown();
    if (outlines.empty())
        return;
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    if (pixels.isEmpty())
        return;
    if (m_picture.size() != pixels) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
    }
    m_picture.fill(Qt::transparent);
    {
        QPainter picture(&m_picture);
        picture.setRenderHint(QPainter::Antialiasing);
        QPen pen(DS::Colors::toQColor(DS::Glass::Surface::activeBorder), lineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        picture.setBrush(Qt::NoBrush);
        for (const Shown& outline : outlines) {
            // Inside the bounds: the line's middle runs half its width in.
            const QRectF inner = outline.rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
            if (!(inner.width() > 0) || !(inner.height() > 0))
                continue;
            picture.setOpacity(outline.opacity);
            picture.setPen(pen);
            picture.drawPath(DSShapes::roundedRectangle(inner, std::max(0.0, cornerRadius - lineWidth / 2)));
        }
    }
    QPainter painter(this);
    const QImage& shadow = DSShadowCache::shared().shadow(m_picture, shadowRadius, DS::Colors::black(0.3));
    const double reach = DSShadowCache::reach(shadowRadius, ratio);
    painter.drawImage(QPointF(-reach, -reach), shadow);
    painter.drawImage(QPointF(0, 0), m_picture);
}

}
