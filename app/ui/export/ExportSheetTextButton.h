#pragma once

#include <QString>

class QWidget;

namespace kestrovane {

class DSButton;

// The sheet's secondary button: the text button style with corner radius 12, padding 9 and 12 and a
// minimum height of 36, its title in the label font and colour.
DSButton* makeExportSheetTextButton(const QString& title, QWidget* parent = nullptr);

}
