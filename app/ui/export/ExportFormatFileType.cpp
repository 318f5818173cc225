#include "app/ui/export/ExportFormatFileType.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kestrovane {

namespace {

QString mimeTypeName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::mp4:
        return "video/mp4";
    case ExportFormat::gif:
        return "image/gif";
    case ExportFormat::png:
        return "image/png";
    case ExportFormat::jpeg:
        return "image/jpeg";
    }
    return {};
}

}

ExportFormatFileType ExportFormatFileType::forFormat(ExportFormat format)
{
    const std::string_view raw = rawValue(format);
    const QString extension = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeTypeName(format));
    // Without a MIME database the filter still names the format's own extension.
    const QString filter = type.isValid() && !type.filterString().isEmpty()
        ? type.filterString()
        : QString("%1 (*.%2)").arg(extension.toUpper(), extension);
    return { .mimeType = mimeTypeName(format), .nameFilter = filter, .fileExtension = extension };
}

QString ExportFormatFileType::proposedFileName(const QString& base) const
{
    return base + "." + fileExtension;
}

QString pathWithExportExtension(const QString& path, ExportFormat format)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const std::string_view accepted : acceptedFileExtensions(format)) {
        if (suffix == QString::fromUtf8(accepted.data(), qsizetype(accepted.size())))
            return path;
    }
    // "clip." becomes "clip.mp4", not "clip..mp4".
    const QString base = path.endsWith('.') ? path.chopped(1) : path;
    return ExportFormatFileType::forFormat(format).proposedFileName(base);
}

}
