#pragma once

#include "app/ui/kit/DesignSystem/Components/DSTonePlate.h"

#include <optional>
#include <string>

namespace kestrovane {

// A small capsule with an optional symbol and a short title, coloured by a tone. The title is shown
// as it is; a reference colour replaces the colours of the info tone only.
class DSStateBadge : public DSTonePlate {
public:
    DSStateBadge(const QString& title, const std::optional<std::string>& icon, DS::Tone, std::optional<QColor> referenceInfoColor = std::nullopt,
        QWidget* parent = nullptr);
};

}
