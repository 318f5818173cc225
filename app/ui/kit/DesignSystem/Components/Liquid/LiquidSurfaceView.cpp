#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSurfaceView.h"

#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

namespace {

bool isFloatingBar(const LiquidSurface& surface)
{
    return std::holds_alternative<LiquidFloatingBarBackground>(surface);
}

// A floating bar standing alone is decoration: assistive technology is told it is not there.
class HiddenSurfaceAccessible final : public QAccessibleWidget {
public:
    explicit HiddenSurfaceAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* surfaceAccessible(const QString&, QObject* object)
{
    auto* view = dynamic_cast<LiquidSurfaceView*>(object);
    if (!view || view->content() || !isFloatingBar(view->surface()))
        return nullptr;
    return new HiddenSurfaceAccessible(view);
}

}

LiquidSurfaceView::LiquidSurfaceView(LiquidSurface surface, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_surface(std::move(surface))
    , m_content(content)
    , m_trackHover(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(surfaceAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    if (const auto* track = std::get_if<LiquidTrackBackground>(&m_surface))
        m_trackHover->animateTo(track->hovered ? 1 : 0, std::nullopt);
    updateMargins();
}

void LiquidSurfaceView::setSurface(LiquidSurface surface)
{
    const auto* wasTrack = std::get_if<LiquidTrackBackground>(&m_surface);
    const auto* track = std::get_if<LiquidTrackBackground>(&surface);
    if (track)
        m_trackHover->animateTo(track->hovered ? 1 : 0, wasTrack ? std::optional(DS::Glass::Motion::hover) : std::nullopt);
    m_surface = std::move(surface);
    updateMargins();
    update();
}

double LiquidSurfaceView::trackHoverAmount() const
{
    return m_trackHover->value();
}

bool LiquidSurfaceView::takesClicks() const
{
    return !isFloatingBar(m_surface) && !std::holds_alternative<LiquidFloatingControlBackground>(m_surface);
}

QMarginsF LiquidSurfaceView::shadowMargin() const
{
    const qreal ratio = devicePixelRatioF();
    QMarginsF reach;
    if (std::holds_alternative<LiquidCardBackground>(m_surface))
        reach = LiquidCardBackground::shadowReach(ratio);
    else if (const auto* bar = std::get_if<LiquidFloatingBarBackground>(&m_surface))
        reach = bar->shadowReach(ratio);
    return { std::ceil(reach.left()), std::ceil(reach.top()), std::ceil(reach.right()), std::ceil(reach.bottom()) };
}

void LiquidSurfaceView::updateMargins()
{
    layout()->setContentsMargins(shadowMargin().toMargins());
    // Without content, presses on a surface that takes none go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_content && !takesClicks());
}

QRectF LiquidSurfaceView::surfaceRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargin());
}

void LiquidSurfaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = surfaceRect();
    if (const auto* track = std::get_if<LiquidTrackBackground>(&m_surface))
        track->paint(painter, bounds, trackHoverAmount());
    else
        std::visit([&](const auto& surface) { surface.paint(painter, bounds); }, m_surface);
}

void LiquidSurfaceView::mousePressEvent(QMouseEvent* event)
{
    if (takesClicks())
        event->accept();
    else
        event->ignore();
}

void LiquidSurfaceView::mouseReleaseEvent(QMouseEvent* event)
{
    if (takesClicks())
        event->accept();
    else
        event->ignore();
}

}
