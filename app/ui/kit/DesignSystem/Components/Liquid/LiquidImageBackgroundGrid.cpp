#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidImageBackgroundGrid.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCustomImageSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThemeSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidUploadSwatch.h"
#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QPaintEvent>
#include <QPainter>

#include <array>
#include <cmath>

namespace kestrovane {

LiquidImageBackgroundGrid::LiquidImageBackgroundGrid(Values values, QWidget* parent)
    : LiquidImageBackgroundGrid(std::move(values), WorkerPool::shared(), MainExecutor::shared(), parent)
{
}

LiquidImageBackgroundGrid::LiquidImageBackgroundGrid(Values values, WorkerPool& pool, MainExecutor& executor, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_pool(pool)
    , m_executor(executor)
{
    setAttribute(Qt::WA_NoSystemBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const CanvasBackgroundPreset preset : canvasBackgroundPickerPresets()) {
        m_presets.push_back(new LiquidThemeSwatch(preset, [this, preset] {
            // The custom picture goes first, so the owner never sees both in use.
            m_values.customURL.set(std::nullopt);
            m_values.selection.set(preset);
            refreshSelection();
        }, m_pool, m_executor, this));
    }
    m_upload = new LiquidUploadSwatch([this] {
        if (m_values.onUpload)
            m_values.onUpload();
    }, this);
    rebuildCustoms();
    refreshSelection();
}

void LiquidImageBackgroundGrid::setValues(Values values)
{
    m_values = std::move(values);
    rebuildCustoms();
    refreshSelection();
}

void LiquidImageBackgroundGrid::rebuildCustoms()
{
    // A swatch keeps its state while its picture stays: the n-th swatch of a URL stays the n-th cell of
    // that URL, so two equal URLs are two cells of their own.
    std::vector<LiquidCustomImageSwatch*> kept(m_values.customURLs.size(), nullptr);
    std::vector<LiquidCustomImageSwatch*> old = std::move(m_customs);
    for (std::size_t index = 0; index < m_values.customURLs.size(); ++index) {
        for (auto& swatch : old) {
            if (swatch && swatch->url() == m_values.customURLs[index]) {
                kept[index] = std::exchange(swatch, nullptr);
                break;
            }
        }
    }
    for (auto* gone : old)
        delete gone;
    m_customs.clear();
    for (std::size_t index = 0; index < m_values.customURLs.size(); ++index) {
        const URL url = m_values.customURLs[index];
        auto onTap = [this, url] {
            if (m_values.onSelectCustom)
                m_values.onSelectCustom(url);
        };
        auto onRemove = [this, url] {
            if (m_values.onRemoveCustom)
                m_values.onRemoveCustom(url);
        };
        LiquidCustomImageSwatch* swatch = kept[index];
        if (swatch) {
            swatch->setOnTap(std::move(onTap));
            swatch->setOnRemove(std::move(onRemove));
        } else {
            swatch = new LiquidCustomImageSwatch(url, std::move(onTap), std::move(onRemove), m_pool, m_executor, this);
            if (isVisible())
                swatch->show();
        }
        m_customs.push_back(swatch);
    }
    // Tab goes through the cells in their order, the add swatch last.
    const std::vector<LiquidSwatch*> order = cells();
    for (std::size_t index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order[index - 1], order[index]);
    updateGeometry();
    layoutCells();
}

void LiquidImageBackgroundGrid::refreshSelection()
{
    const bool active = m_values.isSelectionActive;
    const std::optional<URL> custom = m_values.customURL.get();
    const CanvasBackgroundPreset selected = m_values.selection.get();
    for (auto* swatch : m_presets)
        swatch->setSwatchSelected(active && !custom && swatch->preset() == selected);
    for (auto* swatch : m_customs)
        swatch->setSwatchSelected(active && custom && *custom == swatch->url());
}

std::vector<LiquidSwatch*> LiquidImageBackgroundGrid::cells() const
{
    std::vector<LiquidSwatch*> all(m_presets.begin(), m_presets.end());
    all.insert(all.end(), m_customs.begin(), m_customs.end());
    all.push_back(m_upload);
    return all;
}

std::size_t LiquidImageBackgroundGrid::cellCount() const
{
    return m_presets.size() + m_customs.size() + 1;
}

qreal LiquidImageBackgroundGrid::columnWidth(qreal width)
{
    const QMarginsF margin = LiquidImageBackgroundGrid::margin();
    const qreal inner = width - margin.left() - margin.right() - spacing * (columns - 1);
    return std::max<qreal>(inner / columns, 0);
}

qreal LiquidImageBackgroundGrid::columnWidth() const
{
    return columnWidth(width());
}

QRectF LiquidImageBackgroundGrid::cellRect(std::size_t index) const
{
    const qreal side = columnWidth();
    const QMarginsF margin = LiquidImageBackgroundGrid::margin();
    const qreal column = qreal(index % columns);
    const qreal row = qreal(index / columns);
    return { margin.left() + column * (side + spacing), margin.top() + row * (side + spacing), side, side };
}

int LiquidImageBackgroundGrid::heightForWidth(int width) const
{
    const qreal side = columnWidth(width);
    const qreal rows = qreal((cellCount() + columns - 1) / columns);
    const QMarginsF margin = LiquidImageBackgroundGrid::margin();
    return int(std::ceil(rows * side + (rows - 1) * spacing + margin.top() + margin.bottom()));
}

QSize LiquidImageBackgroundGrid::sizeHint() const
{
    return { 360, heightForWidth(360) };
}

QMarginsF LiquidImageBackgroundGrid::margin()
{
    const std::array shadows { DSShadow { DS::Colors::black(0.25), 2, { 0, 1 } }, DSShadow { DS::Glass::Surface::activeGlow, 6, { 0, 0 } } };
    return DSCompositedLayers::reach(shadows) + LiquidSwatch::margin();
}

void LiquidImageBackgroundGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The swatches' shadows, beneath every tile, each cast by its tile where it is drawn now.
    for (const LiquidSwatch* swatch : cells()) {
        const QRectF tile = swatch->presentedTileRect();
        if (tile.isEmpty() || !event->rect().intersects(tile.marginsAdded(margin()).toAlignedRect()))
            continue;
        const std::array shadows = swatch->shadows();
        // A lift's frames are cast once each; the shadows at rest and lifted are kept.
        const double lift = swatch->hoverAmount();
        const bool glows = shadows[1].color.a > 0;
        const std::optional<std::string> key = lift == 0 || lift == 1 ? std::optional(std::string(glows ? "swatchShadow:glow" : "swatchShadow")) : std::nullopt;
        DSCompositedLayers::shared().paint(painter, tile, key, [](QPainter& layers, const QRectF& frame) {
            layers.fillPath(DSShapes::roundedRectangle(frame, LiquidSwatch::radius), Qt::black);
        }, shadows, DSCompositedLayers::Part::shadows);
    }
}

void LiquidImageBackgroundGrid::resizeEvent(QResizeEvent* event)
{
    layoutCells();
    QWidget::resizeEvent(event);
}

void LiquidImageBackgroundGrid::layoutCells()
{
    const std::vector<LiquidSwatch*> all = cells();
    for (std::size_t index = 0; index < all.size(); ++index)
        all[index]->setGeometry(cellRect(index).marginsAdded(LiquidSwatch::margin()).toAlignedRect());
}

}
