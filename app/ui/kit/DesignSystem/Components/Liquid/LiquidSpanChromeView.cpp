#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeView.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeMotion.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

LiquidSpanChromeView::LiquidSpanChromeView(LiquidSpanChrome chrome, QWidget* parent)
    : QWidget(parent)
    , m_chrome(std::move(chrome))
    , m_motion(new LiquidSpanChromeMotion(m_chrome, [this] { update(); }, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LiquidSpanChromeView::setChrome(LiquidSpanChrome chrome)
{
    m_chrome = std::move(chrome);
    m_motion->follow(m_chrome);
    updateGeometry();
    update();
}

LiquidSpanChromeAmounts LiquidSpanChromeView::presentedAmounts() const { return m_motion->amounts(); }

QRectF LiquidSpanChromeView::spanFrame() const
{
    return m_chrome.frame(QRectF(rect()).adjusted(margin, margin, -margin, -margin));
}

QSize LiquidSpanChromeView::sizeHint() const
{
    const auto points = [](double value) { return std::isfinite(value) ? static_cast<int>(std::ceil(std::max(0.0, value))) : 0; };
    return { points(m_chrome.width) + 2 * margin, points(m_chrome.height.value_or(32)) + 2 * margin };
}

void LiquidSpanChromeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_chrome.paint(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), m_motion->amounts());
}

}
