#include "app/ui/editor/EditorWindowCommandRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace kestrovane {

namespace {

template<typename T>
void publishIfChanged(PublishedValue<T>& value, const T& next)
{
    // Every publish rebuilds the main menu: an unchanged flag is not published again.
    if (value.get() != next)
        value.set(next);
}

enum class TextEditStep { undo, redo };

// Undoes or redoes the typing of the focused editable text field; false when there is none that can.
bool stepFocusedText(QWidget* window, TextEditStep step)
{
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    const bool undo = step == TextEditStep::undo;
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly()) {
        if (undo ? !line->isUndoAvailable() : !line->isRedoAvailable())
            return false;
        undo ? line->undo() : line->redo();
        return true;
    }
    QTextDocument* document = nullptr;
    bool readOnly = true;
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        document = text->document();
        readOnly = text->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        document = plain->document();
        readOnly = plain->isReadOnly();
    }
    if (!document || readOnly || (undo ? !document->isUndoAvailable() : !document->isRedoAvailable()))
        return false;
    undo ? document->undo() : document->redo();
    return true;
}

}

EditorWindowCommandRegistry::EditorWindowCommandRegistry(KeyWindow keyWindow)
    : m_keyWindow(keyWindow ? std::move(keyWindow) : KeyWindow([] { return QApplication::activeWindow(); }))
{
}

EditorWindowCommandRegistry& EditorWindowCommandRegistry::shared()
{
    static EditorWindowCommandRegistry registry;
    return registry;
}

void EditorWindowCommandRegistry::registerWindow(QWidget& window, EditorCommandActions actions)
{
    auto found = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const Registration& entry) { return entry.window == &window; });
    if (found != m_registrations.end())
        found->actions = std::move(actions);
    else
        m_registrations.push_back({ &window, std::move(actions) });
}

void EditorWindowCommandRegistry::unregisterWindow(QWidget& window)
{
    std::erase_if(m_registrations, [&](const Registration& entry) { return entry.window == &window; });
}

void EditorWindowCommandRegistry::setCommandItemsRefresher(std::function<void()> refresher)
{
    m_refresher = std::move(refresher);
}

void EditorWindowCommandRegistry::refreshActiveWindow()
{
    std::erase_if(m_registrations, [](const Registration& entry) { return entry.window.isNull(); });
    QWidget* key = m_keyWindow();
    QWidget* active = key ? key->window() : nullptr;
    auto found = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const Registration& entry) { return entry.window == active; });
    publish(found == m_registrations.end() ? nullptr : &found->actions);
    if (m_refresher)
        m_refresher();
}

void EditorWindowCommandRegistry::publish(const EditorCommandActions* actions)
{
    if (actions)
        m_activeActions = *actions;
    else
        m_activeActions.reset();
    publishIfChanged(m_canSave, actions && actions->canSave);
    publishIfChanged(m_canSaveAs, actions != nullptr);
    publishIfChanged(m_canUndo, actions && actions->canUndo);
    publishIfChanged(m_canRedo, actions && actions->canRedo);
    publishIfChanged(m_undoActionName, actions ? actions->undoActionName : std::string());
    publishIfChanged(m_redoActionName, actions ? actions->redoActionName : std::string());
}

void EditorWindowCommandRegistry::undo()
{
    if (stepFocusedText(m_keyWindow(), TextEditStep::undo))
        return;
    refreshActiveWindow();
    if (m_activeActions && m_activeActions->undo)
        m_activeActions->undo();
}

void EditorWindowCommandRegistry::redo()
{
    if (stepFocusedText(m_keyWindow(), TextEditStep::redo))
        return;
    refreshActiveWindow();
    if (m_activeActions && m_activeActions->redo)
        m_activeActions->redo();
}

}
