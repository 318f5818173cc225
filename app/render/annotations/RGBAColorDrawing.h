#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QColor>

namespace kestrovane {

// The colour every renderer draws with: the normalised components in sRGB, so a stored colour that is
// out of range or not a number still draws as the colour the file would hold.
QColor cgColor(const RGBAColor&);

}
