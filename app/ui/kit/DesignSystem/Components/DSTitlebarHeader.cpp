#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

}

// The title, drawn on one line and centred, taking no clicks: they reach the drag area.
class DSTitlebarHeader::Title final : public QWidget {
public:
    explicit Title(DSTitlebarHeader& header)
        : QWidget(&header)
        , m_header(header)
    {
        setObjectName("titlebarHeaderTitle");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(header.m_settings.title);
    }

    QString shown() const
    {
        const QString line = QString(m_header.m_settings.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QFontMetricsF(m_header.m_settings.titleFont).elidedText(line, Qt::ElideMiddle, width());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_header.m_settings.titleFont);
        painter.setPen(m_header.m_settings.titleColor);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown());
    }

private:
    DSTitlebarHeader& m_header;
};

// The hairline along the bottom edge, over everything.
class DSTitlebarHeader::Separator final : public QWidget {
public:
    explicit Separator(QWidget& header)
        : QWidget(&header)
    {
        setObjectName("titlebarHeaderSeparator");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DS::Colors::resolved(DS::Colors::System::separator, 0.55)); }
};

double DSTitlebarHeader::headerHeight(double safeAreaTop, double titlebarHeight, const DSWindowChromeMetrics& metrics)
{
    return std::max({ safeAreaTop, titlebarHeight, 2 * metrics.topPadding + metrics.contentHeight });
}

double DSTitlebarHeader::rowBottomGap(double safeAreaTop, double titlebarHeight, const DSWindowChromeMetrics& metrics)
{
    return std::max(0.0, headerHeight(safeAreaTop, titlebarHeight, metrics) - metrics.topPadding - metrics.contentHeight);
}

DSTitlebarHeader::DSTitlebarHeader(Settings settings, QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
{
    setObjectName("titlebarHeader");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Bottom to top: the drag area, the title, the items, the separator.
    m_dragArea = new TitlebarWindowDragView(this);
    m_title = new Title(*this);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(points(m_settings.metrics.contentSpacing));
    if (leading)
        m_row->addWidget(leading, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    if (trailing)
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    layOutRow();
    setShowsSeparator(m_settings.showsSeparator);
}

void DSTitlebarHeader::layOutRow()
{
    const auto& metrics = m_settings.metrics;
    setFixedHeight(points(headerHeight(m_settings.safeAreaTop, m_settings.titlebarHeight, metrics)));
    const int bottom = points(rowBottomGap(m_settings.safeAreaTop, m_settings.titlebarHeight, metrics));
    m_row->setContentsMargins(points(metrics.horizontalPadding), points(metrics.topPadding), points(metrics.horizontalPadding), bottom);
}

void DSTitlebarHeader::setTitle(const QString& title)
{
    if (title == m_settings.title)
        return;
    m_settings.title = title;
    m_title->setAccessibleName(title);
    m_title->update();
}

void DSTitlebarHeader::setShowsSeparator(bool shows)
{
    m_settings.showsSeparator = shows;
    if (shows && !m_separator) {
        m_separator = new Separator(*this);
        m_separator->setGeometry(0, height() - 1, width(), 1);
        m_separator->show();
        m_separator->raise();
    }
    if (m_separator)
        m_separator->setVisible(shows);
}

void DSTitlebarHeader::setTitlebarHeight(double titlebarHeight)
{
    if (titlebarHeight == m_settings.titlebarHeight)
        return;
    m_settings.titlebarHeight = titlebarHeight;
    layOutRow();
}

QRect DSTitlebarHeader::rowRect() const
{
    const auto& metrics = m_settings.metrics;
    return { 0, points(metrics.topPadding), width(), points(metrics.contentHeight) };
}

QRect DSTitlebarHeader::titleRect() const
{
    const int padding = points(m_settings.metrics.titleHorizontalPadding);
    return rowRect().adjusted(padding, 0, -padding, 0);
}

QString DSTitlebarHeader::shownTitle() const
{
    return m_title->shown();
}

QSize DSTitlebarHeader::sizeHint() const
{
    return { QWidget::sizeHint().width(), height() };
}

QSize DSTitlebarHeader::minimumSizeHint() const
{
    return { 0, height() };
}

void DSTitlebarHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dragArea->setGeometry(rect());
    m_title->setGeometry(titleRect());
    if (m_separator) {
        m_separator->setGeometry(0, height() - 1, width(), 1);
        m_separator->raise();
    }
}

void DSTitlebarHeader::paintEvent(QPaintEvent*)
{
    if (m_settings.backgroundColor)
        QPainter(this).fillRect(rect(), *m_settings.backgroundColor);
}

}
