#pragma once

#include "app/ui/kit/DesignSystem/Components/DSWindowChromeMetrics.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace kestrovane {

class TitlebarWindowDragView;

// The strip that stands in for a title bar in our frameless windows: a window-drag area under a row of
// leading and trailing items and a title centred on the whole width, on one line, shortened in the
// middle. Every empty point of the strip, the title's included, drags the window; the items keep their
// own clicks. The row sits topPadding below the top; the strip is as tall as the largest of the safe
// area, the title-bar area and the row with topPadding above and below it.
class DSTitlebarHeader final : public QWidget {
public:
    struct Settings {
        // Shown as it is.
        QString title;
        double safeAreaTop = 0;
        double titlebarHeight = 0;
        DSWindowChromeMetrics metrics;
        QFont titleFont;
        QColor titleColor;
        bool showsSeparator = false;
        // None: clear.
        std::optional<QColor> backgroundColor;
    };

    // The header takes the leading and trailing items, either of which may be none.
    DSTitlebarHeader(Settings, QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    // The strip's height and the gap under the row.
    static double headerHeight(double safeAreaTop, double titlebarHeight, const DSWindowChromeMetrics&);
    static double rowBottomGap(double safeAreaTop, double titlebarHeight, const DSWindowChromeMetrics&);

    const Settings& settings() const { return m_settings; }
    void setTitle(const QString&);
    void setShowsSeparator(bool);
    // The strip grows to the title-bar area's height when that is the largest.
    void setTitlebarHeight(double);
    // Where the row of items lies in the header.
    QRect rowRect() const;
    // The title as it is drawn at the present width.
    QString shownTitle() const;
    TitlebarWindowDragView* dragArea() const { return m_dragArea; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    class Title;
    class Separator;

    QRect titleRect() const;
    void layOutRow();

    Settings m_settings;
    TitlebarWindowDragView* m_dragArea;
    Title* m_title;
    Separator* m_separator = nullptr;
    QBoxLayout* m_row = nullptr;
};

}
