#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchThumbnailLoader.h"

#include <QImage>

#include <filesystem>
#include <optional>

class QMenu;

namespace kestrovane {

class DSMovementAnimator;
class DSSpinner;
class MainExecutor;
class WorkerPool;

// A custom background picture of the project as a swatch, labelled "Custom background image". Its
// thumbnail is read in the background when the swatch is first drawn (only what is on screen is
// drawn), and the read is cancelled when the swatch is hidden, destroyed or given another file; until
// it arrives, and for good when the file gives no picture, the swatch shows a card-filled placeholder
// with a small spinner. It stays selectable and removable either way. Its context menu holds
// "Remove".
class LiquidCustomImageSwatch final : public LiquidSwatch {
public:
    LiquidCustomImageSwatch(std::filesystem::path url, std::function<void()> onTap, std::function<void()> onRemove, WorkerPool&, MainExecutor&,
        QWidget* parent = nullptr);
    ~LiquidCustomImageSwatch() override;

    const std::filesystem::path& url() const { return m_url; }
    // Another file: the thumbnail starts over, and a read under way for the old one is dropped.
    void setUrl(std::filesystem::path);
    void setOnRemove(std::function<void()>);
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    bool isLoading() const { return m_load.isActive(); }
    // The pixel size its thumbnail is read at: the tile's side on the screen, at most 512.
    int thumbnailPixelSize() const;
    DSSpinner* spinner() const { return m_spinner; }
    // The context menu, made anew: one item, "Remove".
    QMenu* makeContextMenu();

    std::pair<RGBAColor, qreal> border() const override;

protected:
    void paintContent(QPainter&, const QRectF& tile) override;
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void startLoad();
    void received(std::optional<QImage>, std::uint64_t generation);

    std::filesystem::path m_url;
    std::function<void()> m_onRemove;
    WorkerPool& m_pool;
    MainExecutor& m_executor;
    std::optional<QImage> m_thumbnail;
    bool m_loadEnded = false;
    std::uint64_t m_generation = 0;
    SwatchThumbnailLoader::Load m_load;
    DSSpinner* m_spinner;
    DSMovementAnimator* m_fadeIn;
};

}
