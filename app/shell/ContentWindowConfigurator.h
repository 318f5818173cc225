#pragma once

#include "app/state/ContentWindowSettings.h"

class QWidget;

namespace kestrovane {

// Sets a top-level widget up as the state's content window settings describe, in Qt's terms. Every
// change of window flags keeps a shown window shown; a hidden window gets its native window at once,
// so that its X window can be set up next.
namespace ContentWindowConfigurator {

// Forced dark; a clear background (a translucent window that fills its own plate with the palette's
// window colour); frameless, or titled with its standard buttons hidden; on top for a raised level;
// accepting mouse events; no minimum or maximum size.
void apply(QWidget&, const ContentWindowSettings&);

// Hides or shows the close, minimize and maximize buttons the window manager draws on a titled
// window.
void setStandardButtonsHidden(QWidget&, bool hidden);

}

}
