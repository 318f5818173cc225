#include "app/ui/preview/PreviewShortcutApplicationKeyMonitor.h"

#include "app/model/recording/HotkeyBinding.h"
#include "platform/input/KeyCodeMap.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cctype>

namespace kestrovane {

PreviewShortcutApplicationKeyMonitor::PreviewShortcutApplicationKeyMonitor() = default;

PreviewShortcutApplicationKeyMonitor::~PreviewShortcutApplicationKeyMonitor()
{
    if (!m_filters.empty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

PreviewShortcutLocalKeyMonitoring::Token PreviewShortcutApplicationKeyMonitor::install(PreviewShortcutHandler filter)
{
    if (m_filters.empty() && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_filters.emplace(++m_nextToken, std::move(filter));
    return m_nextToken;
}

void PreviewShortcutApplicationKeyMonitor::remove(Token token)
{
    m_filters.erase(token);
    if (m_filters.empty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<PreviewShortcutApplicationKeyMonitor::Key> PreviewShortcutApplicationKeyMonitor::key(const QKeyEvent& event)
{
    const auto keyCode = KeyCodeMap::virtualKeyCodeOfXKeycode(event.nativeScanCode());
    if (!keyCode)
        return std::nullopt;
    const auto held = event.modifiers();
    // Ctrl and Super change places: Ctrl gives the command bit that the fixed shortcuts use.
    const EventModifierFlags flags { .command = held.testFlag(Qt::ControlModifier),
        .shift = held.testFlag(Qt::ShiftModifier),
        .option = held.testFlag(Qt::AltModifier),
        .control = held.testFlag(Qt::MetaModifier) };
    Key pressed { static_cast<std::uint16_t>(*keyCode), HotkeyBinding::carbonModifiers(flags), std::nullopt };
    // The key symbol names the character whatever the modifiers did to the text.
    const auto symbol = event.nativeVirtualKey();
    if (symbol >= 0x20 && symbol < 0x7F)
        pressed.characters = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(symbol))));
    return pressed;
}

bool PreviewShortcutApplicationKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_filters.empty())
        return QObject::eventFilter(watched, event);
    const auto pressed = key(static_cast<const QKeyEvent&>(*event));
    if (!pressed)
        return false;
    // A copy: the filter may remove itself while it runs.
    const auto filter = m_filters.rbegin()->second;
    return filter(pressed->keyCode, pressed->modifiers, pressed->characters);
}

}
