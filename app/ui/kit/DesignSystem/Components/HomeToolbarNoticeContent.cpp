#include "app/ui/kit/DesignSystem/Components/HomeToolbarNoticeContent.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace kestrovane {

namespace {

// The title in its line limit: at its size when it fits, else drawn smaller down to 88 %, then
// shortened with an ellipsis. The label keeps the whole text.
class FittedNoticeTitle final : public QLabel {
public:
    static constexpr double minimumScaleFactor = 0.88;

    FittedNoticeTitle(int lineLimit, QWidget* parent)
        : QLabel(parent)
        , m_lineLimit(lineLimit)
    {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // What shows at the width, with the font it shows in.
    std::pair<QString, QFont> fitted(int width) const
    {
        if (m_lineLimit <= 1) {
            const auto fit = DSTextFit::fit(text(), font(), width, minimumScaleFactor);
            return { fit.text, fit.font };
        }
        QString shown = DSTruncatedLabel::fitted(text(), font(), width, m_lineLimit, Qt::ElideRight);
        if (shown == text())
            return { shown, font() };
        const QFont smaller = DSTextFit::scaled(font(), minimumScaleFactor);
        return { DSTruncatedLabel::fitted(text(), smaller, width, m_lineLimit, Qt::ElideRight), smaller };
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text()), metrics.lineSpacing() * std::max(1, m_lineLimit) };
    }
    QSize minimumSizeHint() const override { return { 0, QFontMetrics(font()).lineSpacing() }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const auto [shown, shownFont] = fitted(width);
        const QFontMetrics metrics(shownFont);
        return std::max(metrics.lineSpacing(), metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, shown).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto [shown, shownFont] = fitted(contentsRect().width());
        QPainter painter(this);
        painter.setFont(shownFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | (m_lineLimit > 1 ? Qt::TextWordWrap : 0), shown);
    }

private:
    int m_lineLimit;
};

}

HomeToolbarNoticeContent::HomeToolbarNoticeContent(Content content, std::function<void()> action, const Localizer& localizer, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_icon(new QLabel(this))
    , m_title(new FittedNoticeTitle(m_content.detail ? 1 : 2, this))
    , m_button(new DSButton(DSTextButtonStyle::pill(), QString::fromStdString(m_content.actionTitleDefault ? localizer.localizedString(m_content.actionTitle, *m_content.actionTitleDefault) : localizer.localizedString(m_content.actionTitle)), this))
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
        m_detail->setMinimumScaleFactor(detailMinimumScaleFactor);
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
