#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"

#include <QWidget>

namespace kestrovane {

class LiquidSpanChromeMotion;

// One span's chrome as a widget of its own, for a lane that places a widget per span; lanes that draw
// many spans paint LiquidSpanChrome themselves. It takes no input. The widget reaches margin points past
// the span on every side so the grabbed shadow shows; the span lies centred in what is left.
class LiquidSpanChromeView final : public QWidget {
public:
    static constexpr int margin = 12;

    explicit LiquidSpanChromeView(LiquidSpanChrome, QWidget* parent = nullptr);

    const LiquidSpanChrome& chrome() const { return m_chrome; }
    // Looks that change animate with their motions; the width follows at once.
    void setChrome(LiquidSpanChrome);
    LiquidSpanChromeAmounts presentedAmounts() const;
    QRectF spanFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiquidSpanChrome m_chrome;
    LiquidSpanChromeMotion* m_motion;
};

}
