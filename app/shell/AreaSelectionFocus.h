#pragma once

class QWidget;

namespace kestrovane {

// Keyboard focus for the area-selection panels, which the selection moves between screens.
namespace AreaSelectionFocus {

// Activates and raises the panel unless it is already active, then gives its content the focus: always
// with resetFirstResponder, otherwise only when nothing inside holds it, so a focused control keeps its
// focus. The content's cursor is applied again, as the pointer may now be over another screen.
void makePanelKey(QWidget& panel, bool resetFirstResponder);

}

}
