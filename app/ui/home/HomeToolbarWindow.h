#pragma once

#include <QSize>
#include <QWidget>

namespace kestrovane {

// The floating capture toolbar's window: a frameless top-level window with a clear background whose
// content draws its own plate. Unlike the floating panels it may take the keyboard and stand as the
// application's main window; it carries the main window's identifier and outlives being closed.
class HomeToolbarWindow final : public QWidget {
public:
    explicit HomeToolbarWindow(QSize size);
};

}
