#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QWidget>

#include <vector>

namespace kestrovane {

// A padded glass panel holding one view: the thin material, the panel's base and a fixed dark fill, a
// top sheen, a wash from below, a vignette, the outer hairline and a lit inner hairline, flattened and
// casting one soft shadow into the widget's margin. The content lies inside the padding.
class LiquidPanel final : public QWidget {
public:
    // The panel owns the content. A corner radius or padding that is negative or not a number counts
    // as 0.
    LiquidPanel(double cornerRadius, double padding, QWidget* content, QWidget* parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }
    double padding() const { return m_padding; }
    QWidget* content() const { return m_content; }
    // Where the panel is drawn inside the widget: all of it but the shadow's margin.
    QRectF panelRect() const;

    static std::vector<DSShadow> shadows();
    // The layers without the content, for any painter.
    static void paintLayers(QPainter&, const QRectF& bounds, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMarginsF shadowMargin() const;

    double m_cornerRadius;
    double m_padding;
    QWidget* m_content;
};

}
