#include "app/ui/home/welcome/WelcomePermissionRow.h"

#include "app/ui/home/welcome/WelcomePermissionActionButton.h"
#include "app/ui/home/welcome/WelcomePermissionStatusBadge.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

// A group read with the row's status as its value.
class PermissionRowAccessible final : public QAccessibleWidget {
public:
    PermissionRowAccessible(WelcomePermissionRow& row)
        : QAccessibleWidget(&row, QAccessible::Grouping)
        , m_row(row)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return WelcomePermissionStatusBadge::statusText(m_row.content().status);
        return QAccessibleWidget::text(kind);
    }

private:
    WelcomePermissionRow& m_row;
};

QString identifier(const std::string& stem, const char* suffix)
{
    return QString::fromStdString(stem + suffix);
}

}

const char* WelcomePermissionRow::symbolName(WelcomePermissionKind kind)
{
    return kind == WelcomePermissionKind::screen ? "rectangle.on.rectangle" : "cursorarrow.motionlines";
}

WelcomePermissionRow::WelcomePermissionRow(Content content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_layout(DS::row(spacing, this))
{
    DSAccessible::installFactory();
    setObjectName(identifier(m_content.accessibilityID, "_row"));
    setAccessibleName(m_content.label);
    m_layout->setContentsMargins(sidePadding, verticalPadding, sidePadding, verticalPadding);

    auto* icon = DS::symbolLabel(symbolName(m_content.kind), DS::Typography::welcomeIconBadge(),
        DS::Colors::resolved(DS::Colors::System::label, iconOpacity));
    icon->setObjectName(identifier(m_content.accessibilityID, "_icon"));
    icon->setFixedSize(iconSide, iconSide);
    icon->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    auto* column = DS::column(2, texts);
    auto* title = DS::textLabel(m_content.label, DS::Typography::welcomeBodyEmphasized(), DS::Colors::resolved(DS::Colors::System::label));
    title->setObjectName(identifier(m_content.accessibilityID, "_title"));
    m_message = DS::textLabel(m_content.message, DS::Typography::welcomeRowMessage(),
        DS::Colors::resolved(DS::Colors::System::label, messageOpacity));
    m_message->setObjectName(identifier(m_content.accessibilityID, "_message"));
    column->addWidget(title);
    column->addWidget(m_message);
    // The texts take the room the trailing element leaves, which keeps its ideal size.
    m_layout->addWidget(texts, 1, Qt::AlignVCenter);
    makeTrailing();
}

void WelcomePermissionRow::setStatus(PermissionDisplayStatus status, std::optional<std::string> actionTitle)
{
    if (status == m_content.status && actionTitle == m_content.actionTitle)
        return;
    m_content.status = status;
    m_content.actionTitle = std::move(actionTitle);
    makeTrailing();
}

void WelcomePermissionRow::setNote(const std::optional<std::string>& note)
{
    m_message->setText(note ? QString::fromStdString(*note) : m_content.message);
    const bool readsRefusalBefore = readsRefusal();
    m_hasNote = note.has_value();
    if (readsRefusal() != readsRefusalBefore)
        makeTrailing();
}

bool WelcomePermissionRow::readsRefusal() const
{
    return m_content.status == PermissionDisplayStatus::notAllowed && m_content.actionTitle && m_hasNote;
}

void WelcomePermissionRow::makeTrailing()
{
    if (m_trailing) {
        m_layout->removeWidget(m_trailing);
        // It may be running the click that replaced it; it goes once that has ended, nameless meanwhile.
        m_trailing->setObjectName(QString());
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    const QString statusText = WelcomePermissionStatusBadge::statusText(m_content.status);
    if (m_content.status == PermissionDisplayStatus::allowed) {
        m_trailing = new WelcomePermissionStatusBadge(statusText, "checkmark");
        m_trailing->setObjectName(identifier(m_content.accessibilityID, "_status"));
    } else if (m_content.actionTitle) {
        auto* button = new WelcomePermissionActionButton(QString::fromStdString(*m_content.actionTitle), statusText);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_content.action)
                m_content.action();
        });
        button->setObjectName(identifier(m_content.accessibilityID, "_action"));
        m_trailing = button;
        if (readsRefusal()) {
            // A refusal is read before the button that asks again.
            auto* badge = new WelcomePermissionStatusBadge(statusText, std::nullopt);
            badge->setObjectName(identifier(m_content.accessibilityID, "_status"));
            m_trailing = new QWidget;
            auto* pair = DS::row(trailingSpacing, m_trailing);
            pair->addWidget(badge, 0, Qt::AlignVCenter);
            pair->addWidget(button, 0, Qt::AlignVCenter);
        }
    } else {
        m_trailing = new WelcomePermissionStatusBadge(statusText, std::nullopt);
        m_trailing->setObjectName(identifier(m_content.accessibilityID, "_status"));
    }
    m_layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
}

QAccessibleInterface* WelcomePermissionRow::createAccessibleInterface()
{
    return new PermissionRowAccessible(*this);
}

}
