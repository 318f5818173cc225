#pragma once

#include "app/ui/export/ExportFormatFileType.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace kestrovane {

class DefaultsReading;
class EditorViewModel;

// What the save panel of an export offers: the format's one file type, the proposed file name and the
// folder it opens in.
struct ExportSavePanelRequest {
    ExportFormat format = ExportFormat::mp4;
    ExportFormatFileType fileType;
    QString proposedFileName;
    std::filesystem::path directory;

    // For the editor's export in the format: its suggested name with the format's extension, in the
    // remembered screenshot and export folder (else the Desktop).
    static ExportSavePanelRequest forExport(const EditorViewModel&, ExportFormat, const DefaultsReading&);

    bool operator==(const ExportSavePanelRequest&) const = default;
};

// Asks the user where an export goes, and waits for the answer: the chosen path with one of the
// format's extensions, or none when the panel was cancelled. Main thread only.
class ExportSavePanel {
public:
    virtual ~ExportSavePanel() = default;
    virtual std::optional<std::filesystem::path> run(const ExportSavePanelRequest&) = 0;
};

}
