#include "app/ui/settings/HotkeySettingsView.h"

#include "app/model/project/HotkeyBindingRules.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsNotice.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QShowEvent>

#include <iterator>
#include <map>

namespace kestrovane {

namespace {

using Target = HotkeySettingsView::RecordingTarget;
using Binding = HotkeyManager::Binding;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One card per shortcut slot, in the order the cards stand.
struct Row {
    Target target;
    const char* label;
    const char* prefix;
    AppPreferences::HotkeySlot slot;
    HotkeyManager::Action action;
};

constexpr Row rows[] = {
    { Target::area, "Drag to capture a region", "settingsShortcuts_area", AppPreferences::HotkeySlot::area, HotkeyManager::Action::areaScreenshot },
    { Target::toolbar, "Show or hide the toolbar", "settingsShortcuts_toolbar", AppPreferences::HotkeySlot::toolbar,
        HotkeyManager::Action::showToolbar },
    { Target::recordingPause, "Pause or resume recording", "settingsShortcuts_recordingPause", AppPreferences::HotkeySlot::recordingPause,
        HotkeyManager::Action::toggleRecordingPause },
    { Target::recordingStop, "Stop recording", "settingsShortcuts_recordingStop", AppPreferences::HotkeySlot::recordingStop,
        HotkeyManager::Action::stopRecording },
};

static_assert(
    [] {
        for (std::size_t index = 0; index < std::size(rows); ++index) {
            if (static_cast<std::size_t>(rows[index].target) != index || HotkeySettingsView::allTargets[index] != rows[index].target)
                return false;
        }
        return std::size(rows) == HotkeySettingsView::allTargets.size();
    }(),
    "the rows stand in the order of the targets");

const Row& row(Target target)
{
    return rows[static_cast<std::size_t>(target)];
}

std::vector<QString> caps(const std::vector<std::string_view>& tokens)
{
    std::vector<QString> result;
    result.reserve(tokens.size());
    for (const auto token : tokens)
        result.push_back(QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size())));
    return result;
}

}

HotkeySettingsView::Services HotkeySettingsView::sharedServices()
{
    return { .preferences = UserDefaults::standard() };
}

const char* HotkeySettingsView::label(RecordingTarget target)
{
    return row(target).label;
}

QString HotkeySettingsView::accessibilityPrefix(RecordingTarget target)
{
    return QString::fromLatin1(row(target).prefix);
}

AppPreferences::HotkeySlot HotkeySettingsView::slot(RecordingTarget target)
{
    return row(target).slot;
}

HotkeyManager::Action HotkeySettingsView::action(RecordingTarget target)
{
    return row(target).action;
}

HotkeySettingsView::HotkeySettingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_localizer(m_services.localizer ? *m_services.localizer : Localizer::shared())
{
    setObjectName(QStringLiteral("settingsShortcuts"));
    m_noticeHolder = new QWidget;
    m_noticeHolder->setObjectName(QStringLiteral("settingsShortcuts_noticeHolder"));
    auto* noticeLayout = new QVBoxLayout(m_noticeHolder);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    m_noticeHolder->hide();
    std::vector<QWidget*> content { m_noticeHolder };
    if (const auto reason = m_services.hotkeys ? m_services.hotkeys->unavailableReason() : std::nullopt) {
        // The cards still record: the desktop may honour them in part, and the menus show them.
        auto* unavailable = new SettingsNotice(fromUtf8(*reason), "info.circle.fill", DS::Tone::info, SettingsNotice::Placement::cardTop, std::nullopt);
        unavailable->setObjectName(QStringLiteral("settingsShortcuts_unavailable"));
        content.insert(content.begin(), unavailable);
    }
    for (std::size_t index = 0; index < allTargets.size(); ++index) {
        const Target target = allTargets[index];
        auto* card = new ShortcutCard(label(target), keyCapsDisplay(target), false, false, std::nullopt, ShortcutCard::Style::settings, false,
            [this, target] { resetBinding(target); }, accessibilityPrefix(target), [this, target] { toggleRecording(target); });
        m_cards[index] = card;
        content.push_back(card);
        if (index + 1 < allTargets.size())
            content.push_back(new SettingsDivider);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stackSpacing);
    column->addWidget(new SettingsSection(content));
    column->addStretch(1);
    m_preferencesChange = m_services.preferences->didChange().connect([this] { refresh(); });
    refresh();
}

HotkeySettingsView::~HotkeySettingsView()
{
    m_preferencesChange.disconnect();
    if (m_recording)
        setRecording(std::nullopt);
}

ShortcutCard* HotkeySettingsView::card(RecordingTarget target) const
{
    return m_cards[static_cast<std::size_t>(target)];
}

HotkeyManager::Binding HotkeySettingsView::binding(RecordingTarget target) const
{
    return AppPreferences::hotkeyBinding(slot(target), *m_services.preferences);
}

void HotkeySettingsView::setBinding(HotkeyManager::Binding value, RecordingTarget target)
{
    AppPreferences::setHotkeyBinding(value, slot(target), *m_services.preferences);
}

std::vector<QString> HotkeySettingsView::keyCapsDisplay(RecordingTarget target) const
{
    if (m_recording == target)
        return caps(HotkeyBinding::recordingPreviewKeyCaps(m_liveModifiers, m_liveKeyCode));
    const auto stored = binding(target);
    auto tokens = HotkeyBinding::modifierTokens(stored.modifiers);
    tokens.push_back(HotkeyBinding::keyName(stored.keyCode));
    return caps(tokens);
}

bool HotkeySettingsView::hasConflict(RecordingTarget target) const
{
    const auto own = binding(target);
    for (const Target other : allTargets) {
        if (other != target && binding(other) == own)
            return true;
    }
    return false;
}

std::optional<ShortcutCard::Message> HotkeySettingsView::rowMessage(RecordingTarget target) const
{
    if (m_rowErrorTarget == target && m_rowErrorMessage)
        return ShortcutCard::Message { *m_rowErrorMessage, "exclamationmark.circle.fill", DS::Tone::danger };
    if (hasConflict(target))
        return ShortcutCard::Message { fromUtf8(m_localizer.localizedString("This shortcut conflicts with another action.")),
            "exclamationmark.triangle.fill", DS::Tone::warning };
    return std::nullopt;
}

void HotkeySettingsView::clearMessages()
{
    m_rowErrorMessage.reset();
    m_rowErrorTarget.reset();
    m_sectionNotice.reset();
}

void HotkeySettingsView::toggleRecording(RecordingTarget target)
{
    clearMessages();
    setRecording(m_recording == target ? std::nullopt : std::optional(target));
}

void HotkeySettingsView::setRecording(std::optional<RecordingTarget> target)
{
    if (target == m_recording) {
        refresh();
        return;
    }
    m_recording = target;
    if (m_recording) {
        startRecording();
    } else {
        tearDownRecordingMonitors();
        applyBindings();
    }
    refresh();
}

void HotkeySettingsView::startRecording()
{
    const bool suspended = m_keys != nullptr;
    tearDownRecordingMonitors();
    // Moving from one card to another keeps the hot keys suspended: they were never given back.
    if (!suspended && m_services.hotkeys)
        m_services.hotkeys->suspend();
    m_keys = std::make_unique<ShortcutKeyRecorder>([this](const ShortcutKeyRecorder::KeyEvent& event) { handleRecordingKeyEvent(event); });
}

void HotkeySettingsView::tearDownRecordingMonitors()
{
    m_keys.reset();
    m_liveModifiers = 0;
    m_liveKeyCode.reset();
}

void HotkeySettingsView::applyBindings()
{
    if (!m_services.hotkeys)
        return;
    std::map<HotkeyManager::Action, Binding> bindings;
    for (const Target target : allTargets)
        bindings[action(target)] = binding(target);
    m_services.hotkeys->resume(bindings);
}

bool HotkeySettingsView::handleRecordingKeyEvent(const ShortcutKeyRecorder::KeyEvent& event)
{
    using Kind = ShortcutKeyRecorder::Kind;
    if (!m_recording)
        return false;
    const Target target = *m_recording;
    m_liveModifiers = event.modifiers;
    if (event.kind == Kind::modifierFlagsChanged) {
        if (m_liveModifiers == 0)
            m_liveKeyCode.reset();
        refresh();
        return true;
    }
    // A release only updates the preview: the press that started recording (Space or Return on a
    // focused card) or a key held before it began must not be taken for a typed shortcut.
    if (event.kind == Kind::keyUp) {
        refresh();
        return true;
    }
    m_liveKeyCode = event.keyCode;
    if (event.keyCode == escapeKeyCode) {
        setRecording(std::nullopt);
        return true;
    }
    std::optional<HotkeyBindingRules::ValidationFailure> failure;
    if (!event.keyCode) {
        failure = HotkeyBindingRules::ValidationFailure::blockedKey;
    } else {
        std::vector<Binding> others;
        for (const Target other : allTargets) {
            if (other != target)
                others.push_back(binding(other));
        }
        failure = HotkeyBindingRules::validationFailure(*event.keyCode, event.modifiers, others);
    }
    if (!failure) {
        m_rowErrorMessage.reset();
        m_rowErrorTarget.reset();
        setBinding({ *event.keyCode, event.modifiers }, target);
        setRecording(std::nullopt);
        return true;
    }
    m_rowErrorMessage = fromUtf8(HotkeyBindingRules::localizedMessage(*failure, m_localizer));
    m_rowErrorTarget = target;
    if (*failure == HotkeyBindingRules::ValidationFailure::conflict)
        setRecording(std::nullopt);
    else
        refresh();
    return true;
}

void HotkeySettingsView::resetBinding(RecordingTarget target)
{
    clearMessages();
    if (m_recording) {
        m_recording.reset();
        tearDownRecordingMonitors();
        applyBindings();
    }
    std::map<AppPreferences::HotkeySlot, Binding> current;
    for (const Target each : allTargets)
        current[slot(each)] = binding(each);
    if (const auto failure = HotkeyBindingRules::resetValidationFailure(slot(target), current)) {
        m_rowErrorMessage = fromUtf8(HotkeyBindingRules::localizedMessage(*failure, m_localizer));
        m_rowErrorTarget = target;
    } else {
        setBinding(AppPreferences::defaultHotkeyBinding(slot(target)), target);
        applyBindings();
    }
    refresh();
}

void HotkeySettingsView::sanitizeStoredBindingsIfNeeded()
{
    const auto result = AppPreferences::sanitizeStoredHotkeyBindings(*m_services.preferences);
    if (result.resetSlots.empty() && result.reassignedSlots.empty())
        return;
    for (const Target target : allTargets) {
        if (const auto found = result.bindings.find(slot(target)); found != result.bindings.end())
            setBinding(found->second, target);
    }
    if (const auto message = result.resetMessage(m_localizer))
        m_sectionNotice = fromUtf8(*message);
    applyBindings();
    refresh();
}

void HotkeySettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        sanitizeStoredBindingsIfNeeded();
}

void HotkeySettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_recording)
        setRecording(std::nullopt);
}

void HotkeySettingsView::refresh()
{
    for (const Target target : allTargets) {
        auto* shown = card(target);
        shown->setKeys(keyCapsDisplay(target));
        shown->setRecording(m_recording == target);
        shown->setShowsConflict(hasConflict(target));
        shown->setMessage(rowMessage(target));
        shown->setShowsReset(binding(target) != AppPreferences::defaultHotkeyBinding(slot(target)));
    }
    refreshNotice();
}

void HotkeySettingsView::refreshNotice()
{
    if (m_shownNotice == m_sectionNotice)
        return;
    m_shownNotice = m_sectionNotice;
    auto* layout = m_noticeHolder->layout();
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_sectionNotice) {
        auto* notice = new SettingsNotice(*m_sectionNotice, "exclamationmark.triangle.fill", DS::Tone::warning, SettingsNotice::Placement::cardTop,
            std::nullopt);
        notice->setObjectName(QStringLiteral("settingsShortcuts_notice"));
        layout->addWidget(notice);
    }
    m_noticeHolder->setVisible(m_sectionNotice.has_value());
}

}
