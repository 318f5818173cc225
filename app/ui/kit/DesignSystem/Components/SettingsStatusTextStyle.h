#pragma once

class QColor;
class QWidget;

namespace kestrovane {

// The look of a settings row's status text: the label font in the tint. A composed label (a symbol
// beside its text) takes the tint for every part that chose no colour of its own.
void settingsStatusTextStyle(QWidget&, const QColor& tint);

}
