#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThemeSwatch.h"

#include "app/model/look/CanvasBackgroundPicture.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchFillImage.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/text/Localizer.h"

#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kestrovane {

namespace {

// Each preset's picture scaled to the swatches' pixel size, once per process, shared by every swatch
// showing it. Decoding and scaling run on the pool, so building the grid never waits for fifteen
// pictures; swatches draw the card fill until theirs arrives. Main thread only, but for the work.
class PresetPictures {
public:
    static PresetPictures& shared()
    {
        static PresetPictures pictures;
        return pictures;
    }

    const QImage* picture(CanvasBackgroundPreset preset, int pixelSize, LiquidThemeSwatch& swatch, WorkerPool& pool, MainExecutor& executor)
    {
        Entry& entry = m_entries[preset];
        if (!entry.image.isNull() && entry.pixelSize >= pixelSize)
            return &entry.image;
        if (std::find(entry.waiting.begin(), entry.waiting.end(), &swatch) == entry.waiting.end())
            entry.waiting.emplace_back(&swatch);
        // A request made through another executor (one that has gone, in tests) is asked again.
        if (entry.requested == pixelSize && entry.requestedOn == &executor)
            return entry.image.isNull() ? nullptr : &entry.image;
        entry.requested = pixelSize;
        entry.requestedOn = &executor;
        pool.submit([preset, pixelSize, &executor] {
            std::optional<QImage> full = CanvasBackgroundPicture::cgImage(preset);
            QImage scaled = full && !full->isNull() ? full->scaled(pixelSize, pixelSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation) : QImage();
            executor.post([preset, pixelSize, scaled = std::move(scaled)]() mutable { shared().arrived(preset, pixelSize, std::move(scaled)); });
        });
        return entry.image.isNull() ? nullptr : &entry.image;
    }

private:
    struct Entry {
        QImage image;
        int pixelSize = 0;
        int requested = 0;
        MainExecutor* requestedOn = nullptr;
        std::vector<QPointer<LiquidThemeSwatch>> waiting;
    };

    void arrived(CanvasBackgroundPreset preset, int pixelSize, QImage image)
    {
        Entry& entry = m_entries[preset];
        if (!image.isNull() && pixelSize >= entry.pixelSize) {
            entry.image = std::move(image);
            entry.pixelSize = pixelSize;
        }
        entry.requested = 0;
        for (const auto& swatch : std::exchange(entry.waiting, {})) {
            if (swatch)
                swatch->update();
        }
    }

    std::map<CanvasBackgroundPreset, Entry> m_entries;
};

}

LiquidThemeSwatch::LiquidThemeSwatch(CanvasBackgroundPreset preset, std::function<void()> onTap, WorkerPool& pool, MainExecutor& executor, QWidget* parent)
    : LiquidSwatch(std::move(onTap), parent)
    , m_pool(pool)
    , m_executor(executor)
    , m_preset(preset)
    , m_imageName(CanvasBackgroundPicture::resourceName(preset))
{
    const QString label = QString::fromStdString(Localizer::shared().localizedString("Background image"));
    setAccessibleName(label);
    setToolTip(label);
}

std::pair<RGBAColor, qreal> LiquidThemeSwatch::border() const
{
    if (isSwatchSelected())
        return { DS::Glass::Surface::activeBorder, 1.5 };
    const double brighten = 1 + 0.6 * hoverAmount();
    return { DS::Colors::withOpacity(DS::Glass::imageSwatchEdge, brighten), 1 };
}

void LiquidThemeSwatch::paintContent(QPainter& painter, const QRectF& tile)
{
    const int pixels = int(std::ceil(tile.width() * painter.device()->devicePixelRatioF()));
    painter.save();
    painter.setClipPath(DSShapes::roundedRectangle(tile, radius), Qt::IntersectClip);
    const QImage* picture = PresetPictures::shared().picture(m_preset, pixels, *this, m_pool, m_executor);
    if (picture)
        SwatchFillImage::paint(painter, *picture, tile);
    else
        painter.fillRect(tile, DS::Colors::toQColor(DS::Glass::cardFill));
    painter.restore();
}

}
