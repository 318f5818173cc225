#include "app/ui/home/view/HomeRecordingUnavailableNoticeView.h"

#include "app/ui/home/view/HomeToolbarNoticePlate.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

HomeRecordingUnavailableNoticeView::HomeRecordingUnavailableNoticeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("home_recordingUnavailableNotice");
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(noticeHeight);
    auto* content = new QWidget;
    auto* row = DS::row(spacing, content);
    auto* symbol = DS::symbolLabel("record.circle", DS::Typography::label(), DS::Colors::resolved(DS::Colors::System::orange));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_reason = DS::textLabel(QString(), DS::Typography::caption(), DS::Colors::resolved(DS::Colors::System::label));
    m_reason->setObjectName("home_recordingUnavailable_reason");
    row->addWidget(m_reason, 1, Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HomeToolbarNoticePlate(content, QMargins(horizontalPadding, 0, horizontalPadding, 0), this));
}

void HomeRecordingUnavailableNoticeView::setReason(const std::string& reason)
{
    m_reason->setText(QString::fromStdString(reason));
    setAccessibleName(m_reason->text());
}

}
