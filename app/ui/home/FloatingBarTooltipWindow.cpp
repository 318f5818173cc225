#include "app/ui/home/FloatingBarTooltipWindow.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "platform/text/Localizer.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;

}

FloatingBarTooltipWindow::FloatingBarTooltipWindow(QWidget* parentWindow)
    : QWidget(parentWindow, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    , m_label(new QLabel(this))
{
    setObjectName("floatingBarTooltipWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    KestrovaneAppearance::hostingView(this);
    m_label->setObjectName("floatingBarTooltipText");
    // Titles are shown as they are, markup and all.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(DS::Typography::caption());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::label));
    m_label->setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->addWidget(m_label);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FloatingBarTooltipWindow::present(const std::optional<std::string>& title, const QRectF& anchorRect)
{
    if (!title || !(anchorRect.width() > 0)) {
        dismiss();
        return;
    }
    if (title != m_title) {
        m_title = title;
        m_label->setText(QString::fromStdString(Localizer::shared().localizedString(*title)));
        layout()->activate();
    }
    const QSize size = sizeHint().expandedTo(QSize(1, 1));
    setGeometry(placement(size, anchorRect, visibleFrame()));
    setAlpha(1);
}

void FloatingBarTooltipWindow::dismiss()
{
    m_title.reset();
    setAlpha(0);
}

QRect FloatingBarTooltipWindow::placement(QSize windowSize, const QRectF& anchorRect, const QRectF& visibleFrame)
{
    const qreal width = windowSize.width();
    qreal x = anchorRect.center().x() - width / 2;
    // The right edge first, so that the left one wins when the window is wider than the frame.
    x = std::min(x, visibleFrame.right() - width);
    x = std::max(x, visibleFrame.left());
    const qreal y = anchorRect.top() - anchorGap - windowSize.height();
    return { static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), windowSize.width(), windowSize.height() };
}

void FloatingBarTooltipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillRect(bounds, DS::Colors::resolved(DS::Colors::System::windowBackground));
    DSShapes::strokeInside(painter, bounds, 0, DS::Colors::white(0.14), 1);
}

void FloatingBarTooltipWindow::setAlpha(double alpha)
{
    m_alpha = alpha;
    if (alpha > 0) {
        show();
        raise();
    } else {
        hide();
    }
}

QRectF FloatingBarTooltipWindow::visibleFrame() const
{
    if (const QWidget* parent = parentWidget())
        return WindowConfigurator::visibleFrame(*parent->window());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

}
