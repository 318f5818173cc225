#include "app/ui/export/ExportRecoveryWarningView.h"

#include "app/state/windows/FolderRevealer.h"
#include "app/ui/export/ExportSheetTextButton.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>

#include <filesystem>
#include <vector>

namespace kestrovane {

ExportRecoveryWarningView::ExportRecoveryWarningView(const ExportRecoveryWarning& warning, FolderRevealer* revealer, QWidget* parent)
    : QWidget(parent)
    , m_warning(warning)
{
    auto* column = DS::column(10, this);
    auto* message = new SheetInlineMessage(QString::fromStdString(warning.message), "exclamationmark.triangle.fill",
        SheetInlineMessage::Style::warning, this);
    message->setObjectName("exportSheet_recoveryWarning");
    column->addWidget(message);
    if (warning.recoveryPaths.empty() || !revealer)
        return;
    m_reveal = makeExportSheetTextButton(QString::fromStdString(Localizer::shared().localizedString("Show in the file manager")), this);
    column->addWidget(m_reveal, 0, Qt::AlignLeft);
    QObject::connect(m_reveal, &QAbstractButton::clicked, this, [this, revealer] {
        revealer->revealItems(std::vector<std::filesystem::path>(m_warning.recoveryPaths.begin(), m_warning.recoveryPaths.end()));
    });
}

}
