#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace kestrovane {

// Plain text in at most a number of lines, wrapped at word boundaries (or anywhere in a word too long
// for a line) and shortened with an ellipsis where it still does not fit: in the middle, so a file
// name keeps its start and its extension. The full text stays the widget's text and its accessible
// name, and is never read as markup.
class DSTruncatedLabel : public QWidget {
public:
    DSTruncatedLabel(const QString& text, const QFont&, const QColor&, int maxLines, Qt::TextElideMode = Qt::ElideMiddle,
        QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Where the text does not fit its lines, it is first drawn smaller, down to this share of the size
    // (1, the default, never); what still does not fit is shortened.
    void setMinimumScaleFactor(double);
    // What the label shows at its present width, and in which font.
    QString shownText() const;
    QFont shownFont() const;

    // The text as it fits the width in the lines with that font.
    static QString fitted(const QString&, const QFont&, int width, int maxLines, Qt::TextElideMode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QColor m_color;
    int m_maxLines;
    Qt::TextElideMode m_mode;
    double m_minimumScaleFactor = 1;

    QFont fontAt(int width) const;
};

}
