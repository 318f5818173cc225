#pragma once

#include "app/setup/settings/AutomationSettingsSection.h"

#include <QColor>

namespace kestrovane {

// The kit's colour, resolved for the dark appearance, of a tint the setup model chose.
QColor automationStatusTintColor(AutomationSettingsSection::StatusTint);

}
