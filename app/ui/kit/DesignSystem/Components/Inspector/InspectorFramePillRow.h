#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace kestrovane {

// A labelled card row of the frame settings: the title at the leading edge and a control at the
// trailing one, at least 10 points apart, 14 points of padding at the sides, 44 points high and as wide
// as its column, on a card of radius 16 (neither hovered nor active) whose shadow lies in the row's
// margin. It is no element of its own for assistive technology: its owner groups it.
class InspectorFramePillRow final : public QWidget {
public:
    static constexpr qreal rowHeight = 44;
    static constexpr qreal padding = 14;
    static constexpr qreal spacing = 10;
    static constexpr qreal radius = 16;

    // The label is a text key, looked up; the row owns the trailing control.
    InspectorFramePillRow(const std::string& label, QWidget* trailing, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QWidget* trailing() const { return m_trailing; }
    void setLabel(const std::string&);
    // The card: all of the row but the shadow's margin.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_title;
    QWidget* m_trailing;
};

}
