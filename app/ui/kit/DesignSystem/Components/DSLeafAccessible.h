#pragma once

#include <QAccessibleWidget>

namespace kestrovane {

// A widget read as one accessible element with nothing below it: the widgets it holds (an image, a
// label, a switch) are not read out on their own.
class DSLeafAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

}
