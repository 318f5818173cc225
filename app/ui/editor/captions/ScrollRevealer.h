#pragma once

class QScrollArea;
class QWidget;

namespace kestrovane {

// Jumps a scroll area, without animation, to its top or so that a widget inside it is centred.
namespace ScrollRevealer {

void revealTop(QScrollArea&);
void centre(QScrollArea&, const QWidget&);

}

}
