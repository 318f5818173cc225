#pragma once

class QScrollArea;
class QWidget;

namespace kestrovane {

// Jumps a scroll area, without animation, so that a widget inside it is at the top or centred.
namespace ScrollRevealer {

void revealAtTop(QScrollArea&, const QWidget&);
void centre(QScrollArea&, const QWidget&);

}

}
