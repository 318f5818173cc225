#pragma once

#include <QWidget>

namespace kestrovane {

// A clear strip whose press moves its window, as a title bar does: by the window manager, else by
// following the mouse (WindowDragGesture). It takes the first click of an inactive window too.
class TitlebarWindowDragView : public QWidget {
public:
    explicit TitlebarWindowDragView(QWidget* parent = nullptr);
};

}
