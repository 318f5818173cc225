#include "app/ui/kit/DesignSystem/Components/HomeToolbarNoticeContent.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

HomeToolbarNoticeContent::HomeToolbarNoticeContent(Content content, std::function<void()> action, const Localizer& localizer, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_button(new DSButton(DSTextButtonStyle::compact(), QString::fromStdString(m_content.actionTitleDefault ? localizer.localizedString(m_content.actionTitle, *m_content.actionTitleDefault) : localizer.localizedString(m_content.actionTitle)), this))
{
    setObjectName("homeToolbarNotice");
    m_icon->setObjectName("homeToolbarNotice_icon");
    m_icon->setFixedWidth(iconColumnWidth);
    m_icon->setAlignment(Qt::AlignCenter);
    const QFont iconFont = DS::Icon::hero();
    if (DSSymbol::isAvailable(m_content.icon))
        m_icon->setPixmap(DS::Icon::symbol(m_content.icon, iconFont, DS::Colors::resolved(DS::Colors::System::orange), devicePixelRatioF()));

    m_title->setObjectName("homeToolbarNotice_title");
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(QString::fromStdString(m_content.title));
    m_title->setFont(DS::Typography::label());
    m_title->setWordWrap(true);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::label));
    m_title->setPalette(palette);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(m_title);
    if (m_content.detail) {
        m_detail = new DSTruncatedLabel(QString::fromStdString(*m_content.detail), DS::Typography::caption(),
            DS::Colors::resolved(DS::Colors::System::secondaryLabel), std::max(1, m_content.detailLineLimit), Qt::ElideRight, this);
        m_detail->setObjectName("homeToolbarNotice_detail");
        texts->addWidget(m_detail);
    }

    m_button->setObjectName(QString::fromStdString(m_content.actionAccessibilityIdentifier));
    m_button->setAccessibleName(m_button->text());
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

}
