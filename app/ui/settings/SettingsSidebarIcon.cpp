#include "app/ui/settings/SettingsSidebarIcon.h"

#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kestrovane {

SettingsSidebarIcon::SettingsSidebarIcon(std::string symbol, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSidebarIcon::paintEvent(QPaintEvent*)
{
    // As large as the label text's capitals and descenders, centred in the frame.
    const int glyph = std::min(side, QFontMetrics(DS::Typography::label()).height());
    const QPixmap pixmap = DSSymbol::pixmap(m_symbol, glyph, palette().color(QPalette::WindowText), devicePixelRatioF());
    QPainter painter(this);
    painter.drawPixmap(QPoint((side - glyph) / 2, (side - glyph) / 2), pixmap);
}

}
