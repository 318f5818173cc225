#include "platform/undo/UndoManager.h"

#include <utility>

namespace kestrovane {

UndoManager::UndoManager(std::size_t levelsOfUndo)
    : m_levelsOfUndo(levelsOfUndo)
{
}

void UndoManager::enableUndoRegistration()
{
    if (m_registrationDisabledCount > 0)
        --m_registrationDisabledCount;
}

UndoManager::Group* UndoManager::recordingGroup()
{
    if (m_replayGroup)
        return &*m_replayGroup;
    if (m_openGroup)
        return &*m_openGroup;
    return nullptr;
}

void UndoManager::registerAction(std::function<void()> action)
{
    if (!isUndoRegistrationEnabled())
        return;
    if (auto* group = recordingGroup()) {
        group->actions.push_back(std::move(action));
        if (!m_isUndoing && !m_isRedoing)
            m_redoStack.clear();
        return;
    }
    // Outside any group a registration is a step of its own.
    m_redoStack.clear();
    pushUndo({ {}, { std::move(action) } });
}

void UndoManager::setActionName(std::string name)
{
    if (auto* group = recordingGroup())
        group->actionName = std::move(name);
    else if (!m_undoStack.empty())
        m_undoStack.back().actionName = std::move(name);
}

void UndoManager::beginUndoGrouping()
{
    if (m_groupingLevel++ == 0 && !m_replayGroup)
        m_openGroup.emplace();
}

void UndoManager::endUndoGrouping()
{
    if (m_groupingLevel == 0)
        return;
    if (--m_groupingLevel > 0 || !m_openGroup)
        return;
    Group closed = std::move(*m_openGroup);
    m_openGroup.reset();
    if (!closed.actions.empty())
        pushUndo(std::move(closed));
}

void UndoManager::pushUndo(Group group)
{
    m_undoStack.push_back(std::move(group));
    if (m_levelsOfUndo > 0 && m_undoStack.size() > m_levelsOfUndo)
        m_undoStack.erase(m_undoStack.begin());
}

std::string UndoManager::undoActionName() const
{
    return m_undoStack.empty() ? std::string() : m_undoStack.back().actionName;
}

std::string UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? std::string() : m_redoStack.back().actionName;
}

bool UndoManager::undo()
{
    return replay(m_undoStack, m_redoStack, m_isUndoing);
}

bool UndoManager::redo()
{
    return replay(m_redoStack, m_undoStack, m_isRedoing);
}

// The step's actions run newest first and record their inverse as one group on the other stack, named
// as the step was unless an action names it.
bool UndoManager::replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag)
{
    if (from.empty() || m_groupingLevel > 0 || m_isUndoing || m_isRedoing)
        return false;
    Group step = std::move(from.back());
    from.pop_back();
    m_replayGroup.emplace(Group { step.actionName, {} });
    flag = true;
    // An action that throws still ends the replay.
    struct Restore {
        bool& flag;
        std::optional<Group>& replayGroup;
        ~Restore()
        {
            flag = false;
            replayGroup.reset();
        }
    } restore { flag, m_replayGroup };
    for (auto action = step.actions.rbegin(); action != step.actions.rend(); ++action)
        (*action)();
    Group inverse = std::move(*m_replayGroup);
    if (!inverse.actions.empty()) {
        if (&to == &m_undoStack)
            pushUndo(std::move(inverse));
        else
            to.push_back(std::move(inverse));
    }
    return true;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
}

}
