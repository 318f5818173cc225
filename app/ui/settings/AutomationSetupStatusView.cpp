#include "app/ui/settings/AutomationSetupStatusView.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessibilityHidden.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

namespace {

QColor tertiaryLabel() { return DS::Colors::resolved(DS::Colors::System::tertiaryLabel); }

// "Setup details" with its chevron; the whole label takes the click and the flip is immediate.
class SetupDetailsDisclosure final : public QAbstractButton, public DSAccessible {
public:
    SetupDetailsDisclosure(bool expanded, QWidget* parent)
        : QAbstractButton(parent)
    {
        DSAccessible::installFactory();
        setObjectName("settingsAutomation_setupDetails");
        setAccessibleName(localizedText("Setup details"));
        setCursor(Qt::PointingHandCursor);
        auto* row = DS::row(4, this);
        m_chevron = new QLabel;
        hideFromAccessibility(*m_chevron);
        auto* title = DS::textLabel(accessibleName(), DS::Typography::caption(), tertiaryLabel(), false);
        for (QWidget* part : { static_cast<QWidget*>(m_chevron), static_cast<QWidget*>(title) }) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(part, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        showExpanded(expanded);
    }

    void showExpanded(bool expanded)
    {
        m_expanded = expanded;
        m_chevron->setPixmap(DS::Icon::symbol(symbol(), DS::Icon::chevron(), tertiaryLabel(), devicePixelRatioF()));
    }

    const char* symbol() const { return m_expanded ? "chevron.down" : "chevron.right"; }

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this,
            { [this] { return accessibleName(); }, [this] { return localizedText(m_expanded ? "Expanded" : "Collapsed"); }, {} },
            [this] { click(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

private:
    QLabel* m_chevron;
    bool m_expanded = false;
};

}

AutomationSetupStatusView::AutomationSetupStatusView(LiquidBinding<bool> isShowingDetails, QWidget* parent)
    : QWidget(parent)
    , m_isShowingDetails(std::move(isShowingDetails))
    , m_column(DS::column(spacing, this))
{
    setObjectName("settingsAutomation_status");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
}

void AutomationSetupStatusView::setContent(Content content)
{
    m_content = std::move(content);
    rebuild();
}

const char* AutomationSetupStatusView::disclosureSymbol() const
{
    return m_disclosure ? static_cast<SetupDetailsDisclosure*>(m_disclosure)->symbol() : nullptr;
}

QLabel* AutomationSetupStatusView::addText(QVBoxLayout& column, const std::string& text, const QColor& color, const char* name)
{
    auto* label = DS::textLabel(QString::fromStdString(text), DS::Typography::caption(), color);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Across the whole width, its height still following the width it is given.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    column.addWidget(label);
    return label;
}

void AutomationSetupStatusView::rebuild()
{
    // The view is made anew for each content, as a declarative view would be.
    m_disclosure = nullptr;
    m_details = nullptr;
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Hidden while it is built, so that the new texts show with it rather than on a later turn.
    hide();
    const bool empty = !m_content.summary && m_content.attention.empty() && m_content.details.empty();
    m_column->setContentsMargins(empty ? QMargins() : QMargins(horizontalPadding, 0, horizontalPadding, bottomPadding));
    if (empty)
        return;
    addContent();
    show();
}

void AutomationSetupStatusView::addContent()
{
    if (m_content.summary)
        addText(*m_column, *m_content.summary, DS::Colors::resolved(DS::Colors::System::secondaryLabel), "settingsAutomation_summary");
    for (const auto& message : m_content.attention)
        addText(*m_column, message, m_content.messageTint, "settingsAutomation_attention");
    if (m_content.details.empty())
        return;
    auto* disclosure = new SetupDetailsDisclosure(m_isShowingDetails.get(), this);
    m_disclosure = disclosure;
    m_column->addWidget(disclosure);
    m_details = new QWidget(this);
    auto* details = DS::column(spacing, m_details);
    details->setContentsMargins(0, spacing, 0, 0);
    for (const auto& message : m_content.details)
        addText(*details, message, tertiaryLabel(), "settingsAutomation_detail");
    m_column->addWidget(m_details);
    m_details->setVisible(m_isShowingDetails.get());
    QObject::connect(disclosure, &QAbstractButton::clicked, this, [this, disclosure] {
        const bool expanded = !m_isShowingDetails.get();
        m_isShowingDetails.set(expanded);
        disclosure->showExpanded(expanded);
        m_details->setVisible(expanded);
    });
}

}
