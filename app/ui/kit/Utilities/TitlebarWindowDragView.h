#pragma once

#include <QWidget>

namespace kestrovane {

// A clear strip whose press starts a move of its window by the window manager, as a title bar does.
class TitlebarWindowDragView : public QWidget {
public:
    explicit TitlebarWindowDragView(QWidget* parent = nullptr);

    // Asks the window manager to move the widget's window with the pointer; false where it cannot.
    static bool startWindowDrag(QWidget&);

protected:
    void mousePressEvent(QMouseEvent*) override;
};

}
