#include "app/shell/desktop/MediaImportOpenPanel.h"

#include "app/ui/kit/Utilities/MimeContentTypes.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include <filesystem>

namespace kestrovane::MediaImportOpenPanel {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// "Label (*.a *.b)" from the patterns of the types, each pattern once.
QString filter(const QString& label, const QList<QMimeType>& types)
{
    QStringList patterns;
    QSet<QString> seen;
    for (const auto& type : types) {
        for (const auto& pattern : type.globPatterns()) {
            if (!seen.contains(pattern)) {
                seen.insert(pattern);
                patterns << pattern;
            }
        }
    }
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The user's Videos folder while it is there, else the home folder: never the folder the application
// happened to be started in.
QString openingFolder()
{
    std::error_code unreadable;
    const auto videos = Paths::videosDirectory();
    return QString::fromStdString((std::filesystem::is_directory(videos, unreadable) ? videos : Paths::homeDirectory()).string());
}

}

QStringList nameFilters()
{
    const QMimeDatabase database;
    QList<QMimeType> pictures;
    for (const auto& name : QImageReader::supportedMimeTypes()) {
        const auto type = database.mimeTypeForName(QString::fromLatin1(name));
        if (type.isValid())
            pictures << type;
    }
    QList<QMimeType> movies;
    for (const auto& type : database.allMimeTypes()) {
        if (const auto contentType = MimeContentTypes::contentType(type); contentType && contentType->isMovie())
            movies << type;
    }
    const auto& text = Localizer::shared();
    return { filter(qt(text.localizedString("All Media")), movies + pictures), filter(qt(text.localizedString("Movies")), movies),
        filter(qt(text.localizedString("Images")), pictures) };
}

std::optional<Url> run(QWidget* parent)
{
    const auto& text = Localizer::shared();
    QFileDialog panel(parent, qt(text.localizedString("Import Media")));
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, qt(text.localizedString("Import")));
    // Our own panel: the same everywhere, with the accept label the platform's would drop.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    const auto filters = nameFilters();
    panel.setNameFilters(filters);
    panel.selectNameFilter(filters.front());
    panel.setDirectory(openingFolder());
    int result = QDialog::Rejected;
    {
        ExpectedModalAppHangScope::Entered waiting(CrashReporter::expectedModalScope());
        result = panel.exec();
    }
    const auto files = panel.selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1)
        return std::nullopt;
    return Url::fileUrl(files.front().toStdString());
}

}
