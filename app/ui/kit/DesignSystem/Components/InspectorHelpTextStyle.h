#pragma once

class QLabel;

namespace kestrovane {

// The help text under an inspector control: the caption font in the secondary label colour, plain
// text wrapped over as many lines as it needs, as wide as its column and leading-aligned, 8 points in
// from either side.
void inspectorHelpTextStyle(QLabel&);

}
