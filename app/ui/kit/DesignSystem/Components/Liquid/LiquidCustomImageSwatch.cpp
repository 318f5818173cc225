#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCustomImageSwatch.h"

#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchFillImage.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <sstream>

namespace kestrovane {

namespace {

constexpr int spinnerDiameter = 16;

}

LiquidCustomImageSwatch::LiquidCustomImageSwatch(std::filesystem::path url, std::function<void()> onTap, std::function<void()> onRemove, WorkerPool& pool,
    MainExecutor& executor, QWidget* parent)
    : LiquidSwatch(std::move(onTap), parent)
    , m_url(std::move(url))
    , m_onRemove(std::move(onRemove))
    , m_pool(pool)
    , m_executor(executor)
    , m_spinner(new DSSpinner(spinnerDiameter, DS::Colors::resolved(DS::Colors::System::secondaryLabel), this))
    , m_fadeIn(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Custom background image")));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
}

LiquidCustomImageSwatch::~LiquidCustomImageSwatch() = default;

void LiquidCustomImageSwatch::setUrl(std::filesystem::path url)
{
    if (url == m_url)
        return;
    m_url = std::move(url);
    m_load.cancel();
    ++m_generation;
    m_thumbnail.reset();
    m_loadEnded = false;
    m_fadeIn->animateTo(0, std::nullopt);
    m_spinner->show();
    update();
}

void LiquidCustomImageSwatch::setOnRemove(std::function<void()> onRemove)
{
    m_onRemove = std::move(onRemove);
}

int LiquidCustomImageSwatch::thumbnailPixelSize() const
{
    const int side = int(std::ceil(tileRect().width() * devicePixelRatioF()));
    return std::clamp(side, 1, SwatchThumbnailLoader::maximumPixelSize);
}

void LiquidCustomImageSwatch::startLoad()
{
    if (m_loadEnded || m_load.isActive() || tileRect().isEmpty())
        return;
    const std::uint64_t generation = m_generation;
    QPointer<LiquidCustomImageSwatch> self(this);
    m_load = SwatchThumbnailLoader::load(m_url, thumbnailPixelSize(), m_pool, m_executor, [self, generation](std::optional<QImage> thumbnail) {
        // The swatch may have gone or moved on to another file while the read ran.
        if (self)
            self->received(std::move(thumbnail), generation);
    });
}

void LiquidCustomImageSwatch::received(std::optional<QImage> thumbnail, std::uint64_t generation)
{
    if (generation != m_generation)
        return;
    m_load = {};
    m_loadEnded = true;
    if (!thumbnail)
        return;
    m_thumbnail = std::move(thumbnail);
    m_spinner->hide();
    m_fadeIn->animateTo(1, DS::Glass::Motion::settle);
    update();
}

void LiquidCustomImageSwatch::paintEvent(QPaintEvent* event)
{
    // Only a swatch on the screen is painted, so only those read their files.
    startLoad();
    LiquidSwatch::paintEvent(event);
}

void LiquidCustomImageSwatch::hideEvent(QHideEvent* event)
{
    m_load.cancel();
    ++m_generation;
    QAbstractButton::hideEvent(event);
}

void LiquidCustomImageSwatch::resizeEvent(QResizeEvent* event)
{
    const QRectF tile = tileRect();
    m_spinner->setGeometry(int(std::round(tile.center().x() - spinnerDiameter / 2.0)), int(std::round(tile.center().y() - spinnerDiameter / 2.0)),
        spinnerDiameter, spinnerDiameter);
    QAbstractButton::resizeEvent(event);
}

std::pair<RGBAColor, qreal> LiquidCustomImageSwatch::border() const
{
    if (isSwatchSelected())
        return { DS::Glass::Surface::activeBorder, 1.5 };
    return { DS::Glass::imageSwatchEdge, 1 };
}

void LiquidCustomImageSwatch::paintContent(QPainter& painter, const QRectF& tile)
{
    const auto shape = DSShapes::roundedRectangle(tile, radius);
    const double shown = std::clamp(m_fadeIn->value(), 0.0, 1.0);
    if (shown < 1)
        painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::cardFill));
    if (m_thumbnail && shown > 0) {
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.setOpacity(shown);
        SwatchFillImage::paint(painter, *m_thumbnail, tile);
        painter.restore();
    }
}

QMenu* LiquidCustomImageSwatch::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon trash(DS::Icon::symbol("trash", DS::Icon::control(), DS::Colors::resolved(DS::Colors::System::red)));
    QAction* remove = menu->addAction(trash, QString::fromStdString(Localizer::shared().localizedString("Remove")));
    remove->setObjectName("removeCustomBackground");
    connect(remove, &QAction::triggered, this, [this] {
        if (m_onRemove)
            m_onRemove();
    });
    return menu;
}

void LiquidCustomImageSwatch::contextMenuEvent(QContextMenuEvent* event)
{
    makeContextMenu()->popup(event->globalPos());
}

}
