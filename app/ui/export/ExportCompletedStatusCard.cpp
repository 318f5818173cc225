#include "app/ui/export/ExportCompletedStatusCard.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

namespace {

QString fileName(const Url& url)
{
    return QString::fromStdString(url.lastPathComponent());
}

}

ExportCompletedStatusCard::ExportCompletedStatusCard(const Url& url, QWidget* parent)
    : QWidget(parent)
{
    auto* row = DS::row(12, this);
    row->setContentsMargins(0, 10, 0, 10);
    row->addWidget(DS::symbolLabel("checkmark.circle.fill", DS::Icon::hero(), DS::Colors::resolved(DS::Colors::System::green), this));
    auto* texts = DS::column(4);
    texts->addWidget(DS::textLabel(QString::fromStdString(Localizer::shared().localizedString("Export complete")), DS::Typography::label(),
        DS::Colors::resolved(DS::Colors::System::label), false, this));
    m_name = new DSTruncatedLabel(fileName(url), DS::Typography::caption(), DS::Colors::resolved(DS::Colors::System::secondaryLabel), 1,
        Qt::ElideMiddle, this);
    m_name->setObjectName("exportSheet_completedFileName");
    texts->addWidget(m_name);
    row->addLayout(texts, 1);
    row->addSpacing(10);
}

}
