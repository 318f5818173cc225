#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace kestrovane {

// The background tasks of one editor, at most one per slot. A task is held as the stop source that its
// work watches, so replacing or cancelling it asks the work to stop; the work checks its stop token
// (on a worker, or when a delayed main-thread step runs) and drops its result.
//
// Each slot counts generations. Work takes a token before it starts and hands it back with finish()
// when it ends: the slot is emptied only when it still holds that work, so a task that ends after it
// was replaced cannot empty the slot of its successor. Main thread only.
class EditorTaskStore {
public:
    enum class Slot {
        previewRebuild,
        previewRebuildInner,
        assetRetry,
        backgroundRecommendations,
        pixelate,
        feedback,
        autoZoomAnalysis,
        autoZoomRefinement,
        autoZoomPlanMigration,
        windowCornerAnalysis,
    };
    static constexpr std::size_t slotCount = 10;

    struct Token {
        Slot slot;
        std::uint64_t generation = 0;
        bool operator==(const Token&) const = default;
    };

    // A task just put in its slot: its token, and the stop token its work watches.
    struct Started {
        Token token;
        std::stop_token stopToken;
    };

    EditorTaskStore() = default;
    // Cancels every task still held, so no work outlives the editor it reports to.
    ~EditorTaskStore();
    EditorTaskStore(const EditorTaskStore&) = delete;
    EditorTaskStore& operator=(const EditorTaskStore&) = delete;

    // Raises the slot's generation and answers a token carrying it.
    Token nextToken(Slot);
    // 0 until the first token of the slot.
    std::uint64_t generation(Slot) const;

    // Holds the task in the token's slot, cancelling the task it replaces.
    void hold(Token, std::stop_source);
    // A new token and a new task for the slot, held at once.
    Started start(Slot);

    bool holdsTask(Slot) const;
    // Cancels the task held in the slot, if any, and empties the slot.
    void cancel(Slot);
    void cancelAll();
    // Empties the slot only when the task held there carries the token's generation.
    void finish(Token);

private:
    struct Held {
        std::uint64_t generation = 0;
        std::stop_source stopSource;
    };
    struct SlotState {
        std::uint64_t generation = 0;
        std::optional<Held> task;
    };

    SlotState& stateOf(Slot slot) { return m_slots[static_cast<std::size_t>(slot)]; }
    const SlotState& stateOf(Slot slot) const { return m_slots[static_cast<std::size_t>(slot)]; }

    std::array<SlotState, slotCount> m_slots;
};

}
