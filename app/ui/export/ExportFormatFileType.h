#pragma once

#include "app/model/export/ExportSettings.h"

#include <QString>

namespace kestrovane {

// The one file type the save panel offers for an export format: its MIME type, the panel's name filter,
// and the extension the file gets.
struct ExportFormatFileType {
    QString mimeType;
    // "MP4 video (*.mp4)" and the like, from the system's MIME database.
    QString nameFilter;
    // "mp4", "gif", "png" or "jpeg" (never "jpg"), without the dot.
    QString fileExtension;

    static ExportFormatFileType forFormat(ExportFormat);
    // The file name proposed for a base name: the base, a dot and the extension.
    QString proposedFileName(const QString& base) const;

    bool operator==(const ExportFormatFileType&) const = default;
};

// The chosen path unchanged when its name ends in one of the format's accepted extensions (in any
// case), else with the format's extension appended: the panel does not enforce the type itself.
QString pathWithExportExtension(const QString& path, ExportFormat);

}
