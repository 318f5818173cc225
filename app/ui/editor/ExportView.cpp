#include "app/ui/editor/ExportView.h"

#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"

#include <QVBoxLayout>

namespace kestrovane {

ExportView::ExportView(std::shared_ptr<EditorViewModel> viewModel, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName("exportView");
    auto* content = new QWidget;
    content->setMinimumHeight(120);
    m_sheet = new SheetContainer(
        {
            .title = "Export",
            .width = sheetWidth,
            .closeButtonAccessibilityIdentifier = QStringLiteral("exportSheet_close"),
            .onClose = std::move(onDismiss),
        },
        content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet, 0, Qt::AlignCenter);
}

}
