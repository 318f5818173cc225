#pragma once

#include "app/ui/editor/inspector/LiquidStyleRowButton.h"

namespace kestrovane {

// The style menu's last row: "plus" in the thumbnails' 42 × 28 frame and "Save Current Style". Its
// object name is "stylePreset_saveCurrent".
class LiquidStyleSaveRow final : public LiquidStyleRowButton {
public:
    explicit LiquidStyleSaveRow(QWidget* parent = nullptr);

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintContent(QPainter&, const QRectF& content) override;
};

}
