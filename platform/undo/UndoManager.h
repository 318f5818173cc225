#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// An undo history of groups of actions. Each action is registered for a target it holds weakly and
// does nothing once the target is gone. Actions registered while a group undoes are the group's redo;
// while a group redoes they are its undo again; at any other time they form a new step and the redo
// history is dropped. There is no grouping by event: outside an explicit group (beginUndoGrouping()),
// each registration is a step of its own. Nested groups fold into the outermost one. Main thread only.
class UndoManager {
public:
    // levelsOfUndo 0 keeps every step; otherwise the oldest steps go once there are more.
    explicit UndoManager(std::size_t levelsOfUndo = 0);
    virtual ~UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    template<typename Target>
    void registerUndo(const std::weak_ptr<Target>& target, std::function<void(Target&)> handler)
    {
        registerAction([target, handler = std::move(handler)] {
            if (auto held = target.lock())
                handler(*held);
        });
    }

    // Names the step being recorded: the open group, the group an undo or redo is recording, or else
    // the last step.
    void setActionName(std::string);

    void beginUndoGrouping();
    // Closes a group; an outermost group without actions is dropped.
    void endUndoGrouping();
    int groupingLevel() const { return m_groupingLevel; }

    // Registrations are ignored while disabled; calls nest.
    void disableUndoRegistration() { ++m_registrationDisabledCount; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_registrationDisabledCount == 0; }

    bool isUndoing() const { return m_isUndoing; }
    bool isRedoing() const { return m_isRedoing; }
    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    // Empty when there is nothing to undo or redo, or the step has no name.
    std::string undoActionName() const;
    std::string redoActionName() const;

    // Runs the last step's actions, newest first. Refused (false) inside an open group or while an undo
    // or redo runs.
    bool undo();
    bool redo();

    void removeAllActions();

private:
    struct Group {
        std::string actionName;
        std::vector<std::function<void()>> actions;
    };

    void registerAction(std::function<void()> action);
    bool replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag);
    void pushUndo(Group);
    Group* recordingGroup();

    std::size_t m_levelsOfUndo;
    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::optional<Group> m_openGroup;
    // The group an undo or redo records its inverse into.
    std::optional<Group> m_replayGroup;
    int m_groupingLevel = 0;
    int m_registrationDisabledCount = 0;
    bool m_isUndoing = false;
    bool m_isRedoing = false;
};

}
