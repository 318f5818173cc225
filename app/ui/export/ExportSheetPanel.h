#pragma once

#include <string_view>

namespace kestrovane {

// The one content the export sheet's panel shows: a run in progress wins over a finished export,
// which wins over the settings.
enum class ExportSheetPanel { exporting, completed, settings };

// Each content's object name, which tests and accessibility find it by.
std::string_view exportSheetPanelIdentifier(ExportSheetPanel);

// The content for the state: exporting while a run is in progress, completed once a file was
// exported, the settings otherwise.
ExportSheetPanel chosenExportSheetPanel(bool isExporting, bool hasExportedFile);

}
