#pragma once

class QMainWindow;
class QMenu;

namespace kestrovane {

// The application menu: the first menu of a main window's menu bar, titled with the application's
// name, made on first use.
namespace ApplicationMenu {

QMenu& of(QMainWindow&);

}

}
