#include "app/ui/export/QtExportSavePanel.h"

#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/paths/Paths.h"

#include <QFileDialog>
#include <QPointer>

namespace kestrovane {

QtExportSavePanel::QtExportSavePanel(QWidget* window)
    : m_window(window)
{
}

std::optional<std::filesystem::path> QtExportSavePanel::run(const ExportSavePanelRequest& request)
{
    // On the heap: the window it belongs to may close while the panel is up, and takes the panel
    // with it.
    QPointer<QFileDialog> dialog = new QFileDialog(m_window);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Our own dialog, like the editor's other save panels: the same look and behaviour on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.fileType.nameFilter);
    dialog->setDefaultSuffix(request.fileType.fileExtension);
    // A remembered folder since removed, or a desktop folder this account never had, opens the home
    // folder rather than wherever the application happened to be started.
    std::error_code unreadable;
    const bool folderExists = std::filesystem::is_directory(request.directory, unreadable);
    dialog->setDirectory(QString::fromStdString((folderExists ? request.directory : Paths::homeDirectory()).string()));
    dialog->selectFile(request.proposedFileName);
    int result = QDialog::Rejected;
    {
        const ExpectedModalAppHangScope::Entered modal(CrashReporter::expectedModalScope());
        result = dialog->exec();
    }
    if (!dialog)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    delete dialog.data();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return std::filesystem::path(pathWithExportExtension(chosen.front(), request.format).toStdString());
}

}
