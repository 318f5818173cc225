#include "app/ui/export/ExportSheetPanel.h"

#include <array>
#include <utility>

namespace kestrovane {

namespace {

constexpr std::array<std::pair<ExportSheetPanel, std::string_view>, 3> identifiers { {
    { ExportSheetPanel::exporting, "exportSheet_exporting" },
    { ExportSheetPanel::completed, "exportSheet_completed" },
    { ExportSheetPanel::settings, "exportSheet_settings" },
} };

}

std::string_view exportSheetPanelIdentifier(ExportSheetPanel panel)
{
    for (const auto& [candidate, identifier] : identifiers) {
        if (candidate == panel)
            return identifier;
    }
    return {};
}

ExportSheetPanel chosenExportSheetPanel(bool isExporting, bool hasExportedFile)
{
    if (isExporting)
        return ExportSheetPanel::exporting;
    return hasExportedFile ? ExportSheetPanel::completed : ExportSheetPanel::settings;
}

}
