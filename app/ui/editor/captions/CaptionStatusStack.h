#pragma once

#include "app/ui/editor/captions/CaptionStatusSlots.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrovane {

// The caption list's status card: the notices of the status slots, top to bottom in slot order. It is
// rebuilt only when what it shows changes, so a running progress row keeps its widgets between equal
// refreshes. The pending result's slot stays empty here; the caption commands fill it.
class CaptionStatusStack final : public QWidget {
public:
    struct Actions {
        std::function<void()> onCancelGeneration;
        std::function<void()> onRetryAudio;
        std::function<void()> onKeepCurrent;
        std::function<void(bool hadEdits)> onUseNew;
    };

    static constexpr int spacing = 12;

    explicit CaptionStatusStack(Actions, QWidget* parent = nullptr);

    void setInputs(const CaptionStatusInputs&);
    const std::vector<CaptionStatusSlot>& slots() const { return m_slots; }

private:
    void rebuild();

    Actions m_actions;
    QVBoxLayout* m_column;
    std::optional<CaptionStatusInputs> m_inputs;
    std::vector<CaptionStatusSlot> m_slots;
};

}
