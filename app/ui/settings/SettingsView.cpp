#include "app/ui/settings/SettingsView.h"

#include "app/automation/server/AutomationServer.h"
#include "app/ui/kit/DesignSystem/Components/DSStateBadge.h"
#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"
#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/DesignSystem/Components/SettingsPageHeader.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/kit/Utilities/WindowAccessor.h"
#include "app/ui/settings/AdvancedSettingsModel.h"
#include "app/ui/settings/AdvancedSettingsView.h"
#include "app/ui/settings/AutomationSettingsView.h"
#include "app/ui/settings/EnvironmentSettingsView.h"
#include "app/ui/settings/GeneralSettingsView.h"
#include "app/ui/settings/HotkeySettingsView.h"
#include "app/ui/settings/SettingsSidebarIcon.h"
#include "app/ui/settings/SettingsSidebarOptionButton.h"
#include "app/ui/settings/SettingsSurface.h"
#include "app/ui/settings/TranscriptionSettingsView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace kestrovane {

namespace {

struct TabEntry {
    SettingsView::Tab tab;
    std::string_view name;
    const char* title;
    std::string_view icon;
};

// In the order the tabs stand.
constexpr TabEntry allTabs[] = {
    { SettingsView::Tab::general, "general", "General", "gearshape" },
    { SettingsView::Tab::environment, "environment", "Default audio", "slider.horizontal.3" },
    { SettingsView::Tab::transcription, "transcription", "Captions", "captions.bubble" },
    { SettingsView::Tab::shortcuts, "shortcuts", "Shortcuts", "keyboard" },
    { SettingsView::Tab::automation, "automation", "Automation", "sparkles" },
    { SettingsView::Tab::advanced, "advanced", "Advanced", "ellipsis.circle" },
};

std::size_t indexOf(SettingsView::Tab tab)
{
    const auto* found = std::find_if(std::begin(allTabs), std::end(allTabs), [tab](const TabEntry& candidate) { return candidate.tab == tab; });
    return found != std::end(allTabs) ? static_cast<std::size_t>(found - std::begin(allTabs)) : 0;
}

const TabEntry& entry(SettingsView::Tab tab)
{
    return allTabs[indexOf(tab)];
}

QLabel* sidebarTitle(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(DS::Typography::body());
    label->setWordWrap(true);
    return label;
}

QString rawValue(SettingsView::Tab tab)
{
    const std::string_view name = SettingsView::tabName(tab);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}

QWidget* SettingsView::applicationPane(Tab tab)
{
    switch (tab) {
    case SettingsView::Tab::general:
        return new GeneralSettingsView;
    case SettingsView::Tab::environment:
        return new EnvironmentSettingsView;
    case SettingsView::Tab::shortcuts:
        return new HotkeySettingsView;
    case SettingsView::Tab::transcription:
        return new TranscriptionSettingsView;
    case SettingsView::Tab::advanced:
        return new AdvancedSettingsView(AdvancedSettingsModel::make(AdvancedSettingsModel::standardServices()));
    case SettingsView::Tab::automation:
        // A program that never made the server has no automation to show.
        if (auto* server = AutomationServer::shared())
            return new AutomationSettingsView(AutomationSettingsSectionWidget::live(*server));
        break;
    }
    return new QWidget;
}

std::string_view SettingsView::tabName(Tab tab)
{
    return entry(tab).name;
}

std::optional<SettingsView::Tab> SettingsView::tabFromRawValue(std::string_view rawValue)
{
    const auto* found = std::find_if(std::begin(allTabs), std::end(allTabs), [rawValue](const TabEntry& candidate) { return candidate.name == rawValue; });
    return found != std::end(allTabs) ? std::optional(found->tab) : std::nullopt;
}

QString SettingsView::displayName(Tab tab)
{
    return localizedText(entry(tab).title);
}

std::string_view SettingsView::icon(Tab tab)
{
    return entry(tab).icon;
}

std::optional<QString> SettingsView::pageBadge(Tab tab)
{
    return tab == Tab::automation ? std::optional(localizedText("Beta")) : std::nullopt;
}

std::optional<std::string> SettingsView::pageSubtitle(Tab tab)
{
    if (tab != Tab::automation)
        return std::nullopt;
    return "Let Claude Code or Codex capture, edit, and export in Kestrovane from their own sessions.";
}

SettingsView::SettingsView(PaneFactory panes, Tab initialTab, std::function<void()> openFeedback, QWidget* parent)
    : QWidget(parent)
    , m_panes(panes ? std::move(panes) : PaneFactory(&SettingsView::applicationPane))
    , m_openFeedback(std::move(openFeedback))
    , m_selected(initialTab)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(localizedText("Settings"));
    QPalette tint = palette();
    const QColor accent = DS::Colors::toQColor(DS::Colors::accent());
    tint.setColor(QPalette::Highlight, accent);
    setPalette(tint);
    setMinimumSize(SettingsSurface::minimumContentSize);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    row->addWidget(makeDetail(), 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTitlebar());
    column->addLayout(row, 1);
    new WindowAccessor([this](QWidget& window) { windowResolved(window); }, this);
    showPane();
}

QWidget* SettingsView::makeTitlebar()
{
    // The window's buttons, 7 points in from the leading edge.
    auto* leading = new QWidget;
    auto* controls = new NativeWindowControls(nullptr, std::nullopt, leading);
    controls->move(7, 0);
    leading->setFixedSize(7 + NativeWindowControls::placeholderSize.width(), NativeWindowControls::placeholderSize.height());
    m_header = new DSTitlebarHeader(
        {
            .title = localizedText("Settings"),
            .safeAreaTop = 0,
            .titlebarHeight = titlebarAllowance,
            .metrics = { .topPadding = 12, .contentHeight = 28, .horizontalPadding = 12, .contentSpacing = 10, .leadingInset = 7, .titleHorizontalPadding = 100 },
            .titleFont = DS::Typography::windowTitle(),
            .titleColor = DS::Colors::resolved(DS::Colors::System::tertiaryLabel),
            .showsSeparator = false,
            .backgroundColor = std::nullopt,
        },
        leading, nullptr);
    m_header->setObjectName(QStringLiteral("settingsTitlebar"));
    return m_header;
}

QWidget* SettingsView::makeSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(SettingsSurface::sidebarWidth);
    auto* stack = new QVBoxLayout(sidebar);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(2);
    for (std::size_t index = 0; index < allCases.size(); ++index) {
        const Tab tab = allCases[index];
        auto* icon = new SettingsSidebarIcon(std::string(SettingsView::icon(tab)));
        auto* title = sidebarTitle(displayName(tab));
        SettingsSidebarOptionButton* button = nullptr;
        if (const auto badgeTitle = pageBadge(tab)) {
            auto* badge = new DSStateBadge(*badgeTitle, std::nullopt, DS::Tone::neutral);
            badge->setObjectName(QStringLiteral("settingsSidebarBadge"));
            button = new SettingsSidebarOptionButton({ icon, title, badge });
        } else {
            button = new SettingsSidebarOptionButton({ icon, title });
        }
        button->setObjectName(QStringLiteral("settingsSidebar_") + rawValue(tab));
        button->setAccessibleName(displayName(tab));
        connect(button, &QAbstractButton::clicked, this, [this, tab] { select(tab); });
        stack->addWidget(button);
        m_buttons[index] = button;
    }
    // At least 12 points between the tabs and the Feedback button, which stands at the foot.
    stack->addSpacing(12);
    stack->addStretch(1);
    m_feedback = new SettingsSidebarOptionButton({ new SettingsSidebarIcon("bubble.left.and.text.bubble.right"), sidebarTitle(localizedText("Feedback")) });
    m_feedback->setObjectName(QStringLiteral("settingsFeedbackSupport"));
    m_feedback->setAccessibleName(localizedText("Feedback"));
    m_feedback->setToolTip(localizedText("Send feedback or contact support"));
    connect(m_feedback, &QAbstractButton::clicked, this, [this] {
        if (m_openFeedback)
            m_openFeedback();
    });
    stack->addWidget(m_feedback);
    return sidebar;
}

QWidget* SettingsView::makeDetail()
{
    auto* detail = new QWidget;
    auto* layout = new QHBoxLayout(detail);
    layout->setContentsMargins(detailInset, 0, detailInset, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settings_pane"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumWidth(detailMaximumWidth);
    // The window's own colours show through the column.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The column takes the width up to its maximum; what is left goes to both sides alike.
    layout->setSpacing(0);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addWidget(m_scroll);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    return detail;
}

SettingsSidebarOptionButton* SettingsView::sidebarButton(Tab tab) const
{
    return m_buttons[indexOf(tab)];
}

void SettingsView::select(Tab tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    showPane();
    sidebarButton(tab)->setFocus(Qt::OtherFocusReason);
}

void SettingsView::showPane()
{
    for (std::size_t index = 0; index < allCases.size(); ++index)
        m_buttons[index]->setSelected(allCases[index] == m_selected);
    // The old pane goes first, so that what it ends when it disappears (a shortcut being recorded
    // resumes the hot keys) is done before the new one starts.
    m_pageHeader = nullptr;
    m_pane = nullptr;
    delete m_scroll->takeWidget();
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("settings_column"));
    holder->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(24);
    m_pageHeader = new SettingsPageHeader(entry(m_selected).title, pageBadge(m_selected), pageSubtitle(m_selected));
    m_pageHeader->setObjectName(QStringLiteral("settingsPageHeader"));
    column->addWidget(m_pageHeader);
    m_pane = m_panes(m_selected);
    column->addWidget(m_pane);
    column->addStretch(1);
    m_scroll->setWidget(holder);
}

QSize SettingsView::sizeHint() const
{
    return SettingsSurface::idealContentSize;
}

QSize SettingsView::minimumSizeHint() const
{
    return SettingsSurface::minimumContentSize;
}

void SettingsView::paintEvent(QPaintEvent*)
{
    // The sidebar's column runs the window's full height, under the title bar too.
    QPainter painter(this);
    const int sidebar = SettingsSurface::sidebarWidth;
    painter.fillRect(QRect(0, 0, sidebar, height()), SettingsSurface::sidebar());
    painter.fillRect(QRect(sidebar - 1, 0, 1, height()), SettingsSurface::sidebarDivider());
    painter.fillRect(QRect(sidebar, 0, width() - sidebar, height()), SettingsSurface::base());
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_didShow, true))
        return;
    QTimer::singleShot(0, this, [this] { sidebarButton(m_selected)->setFocus(Qt::OtherFocusReason); });
}

// On the turn after the window is known: its frame height less its content area, which a frameless
// window of ours keeps at 0 and a framed one would give its title bar.
void SettingsView::windowResolved(QWidget& window)
{
    m_window = &window;
    QTimer::singleShot(0, this, [this] {
        if (!m_window)
            return;
        m_titlebarHeight = m_window->height() - m_window->contentsRect().height();
        m_header->setTitlebarHeight(m_titlebarHeight + titlebarAllowance);
    });
}

}
