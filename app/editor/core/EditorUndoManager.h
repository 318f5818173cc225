#pragma once

#include "platform/undo/UndoManager.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace kestrovane {

// The editor's undo history: 100 levels, no grouping by event. A discrete step turns everything
// registered inside it, however deeply nested, into one undo step.
class EditorUndoManager final : public UndoManager {
public:
    static constexpr std::size_t levels = 100;

    EditorUndoManager()
        : UndoManager(levels)
    {
    }

    int discreteStepDepth() const { return m_discreteStepDepth; }
    bool ownsDiscreteGroup() const { return m_ownsDiscreteGroup; }

    // Runs the body; the outermost step closes the group that a registration inside it opened, also
    // when the body throws. While undoing or redoing only the body runs.
    template<typename Body>
    auto performDiscreteStep(Body&& body) -> std::invoke_result_t<Body&>
    {
        if (isUndoing() || isRedoing())
            return body();
        DiscreteStep step(*this);
        return body();
    }

    // Files the handler for the target under the name. Outside any group and discrete step it is a
    // step of its own; inside an open group, or while undoing or redoing, it joins what is being
    // recorded; inside a discrete step it opens the group that the outermost step closes.
    template<typename Target>
    void registerInverse(const std::weak_ptr<Target>& target, const std::string& actionName, std::function<void(Target&)> handler)
    {
        if (!isUndoRegistrationEnabled())
            return;
        if (groupingLevel() != 0 || isUndoing() || isRedoing()) {
            registerUndo(target, std::move(handler));
            setActionName(actionName);
            return;
        }
        beginUndoGrouping();
        if (m_discreteStepDepth > 0)
            m_ownsDiscreteGroup = true;
        registerUndo(target, std::move(handler));
        setActionName(actionName);
        if (m_discreteStepDepth == 0)
            endUndoGrouping();
    }

private:
    class DiscreteStep {
    public:
        explicit DiscreteStep(EditorUndoManager& manager)
            : m_manager(manager)
            , m_outermost(manager.m_discreteStepDepth == 0)
        {
            ++m_manager.m_discreteStepDepth;
        }
        ~DiscreteStep()
        {
            --m_manager.m_discreteStepDepth;
            if (m_outermost && m_manager.m_ownsDiscreteGroup) {
                m_manager.m_ownsDiscreteGroup = false;
                m_manager.endUndoGrouping();
            }
        }
        DiscreteStep(const DiscreteStep&) = delete;
        DiscreteStep& operator=(const DiscreteStep&) = delete;

    private:
        EditorUndoManager& m_manager;
        bool m_outermost;
    };

    int m_discreteStepDepth = 0;
    bool m_ownsDiscreteGroup = false;
};

}
