#pragma once

#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class LiquidCustomImageSwatch;
class LiquidSwatch;
class LiquidThemeSwatch;
class LiquidUploadSwatch;
class MainExecutor;
class WorkerPool;

// The picker of image backgrounds: eight flexible columns 4 points apart (rows 4 apart), filled with
// the 15 preset pictures in picker order, then the project's custom pictures in order, then the add
// swatch. A preset is chosen by writing the owner's bindings (the custom picture to none, then the
// preset); a custom picture is chosen, removed or added through the owner's actions. Nothing is drawn
// as selected while the selection is not active. The swatches' lift and shadows lie in a margin
// around the cells. Swatches keep their hover and thumbnail while their picture stays in the grid.
class LiquidImageBackgroundGrid final : public QWidget {
public:
    using URL = std::filesystem::path;

    struct Values {
        LiquidBinding<CanvasBackgroundPreset> selection;
        LiquidBinding<std::optional<URL>> customURL;
        std::vector<URL> customURLs;
        bool isSelectionActive = true;
        std::function<void()> onUpload;
        std::function<void(const URL&)> onSelectCustom;
        std::function<void(const URL&)> onRemoveCustom;
    };

    static constexpr int columns = 8;
    static constexpr qreal spacing = 4;

    // The pool and executor read and hand back the custom thumbnails; the application's by default.
    explicit LiquidImageBackgroundGrid(Values, QWidget* parent = nullptr);
    LiquidImageBackgroundGrid(Values, WorkerPool&, MainExecutor&, QWidget* parent = nullptr);

    // Takes the owner's new values: the cells follow (custom swatches kept by their picture) and the
    // selection is drawn again.
    void setValues(Values);
    // Draws the owner's bindings again after the owner changed them.
    void refreshSelection();

    // The cells in order: presets, custom pictures, the add swatch.
    std::vector<LiquidSwatch*> cells() const;
    const std::vector<LiquidThemeSwatch*>& presetSwatches() const { return m_presets; }
    const std::vector<LiquidCustomImageSwatch*>& customSwatches() const { return m_customs; }
    LiquidUploadSwatch* uploadSwatch() const { return m_upload; }
    qreal columnWidth() const;
    // Where a cell's tile lies, by its place in the order.
    QRectF cellRect(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The margin around the cells in which the outer swatches' shadows and glows are cast.
    static QMarginsF margin();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuildCustoms();
    void layoutCells();
    std::size_t cellCount() const;
    static qreal columnWidth(qreal width);

    Values m_values;
    WorkerPool& m_pool;
    MainExecutor& m_executor;
    std::vector<LiquidThemeSwatch*> m_presets;
    std::vector<LiquidCustomImageSwatch*> m_customs;
    LiquidUploadSwatch* m_upload;
};

}
