#pragma once

#include "platform/exec/MainExecutor.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace kestrovane {

// The background tasks of one editor, at most one per slot. Starting a task in a slot cancels the one
// that held it; the store keeps each task's handle only to cancel it. Cancellation is cooperative: the
// work checks at its next step (on a worker, or when a delayed main-thread step runs) and drops its
// result.
//
// Each slot counts generations. Work learns its token when it starts and hands it back with finish()
// when it ends: the slot is emptied only when it still holds that work, so a task that ends after it
// was replaced cannot empty the slot of its successor. Releasing the store cancels nothing; the
// editor's teardown calls cancelAll(). Main thread only.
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

    // The handle of a started task, by what its work watches: the stop source of a worker job, a flag
    // that a main-thread continuation checks, or a delayed main-thread step. Dropping a handle neither
    // waits for its task nor cancels it.
    class Task {
    public:
        using Flag = std::shared_ptr<std::atomic<bool>>;

        explicit Task(std::stop_source);
        explicit Task(Flag cancelledFlag);
        explicit Task(MainExecutor::Scheduled);

        void cancel() const;

    private:
        std::variant<std::stop_source, Flag, MainExecutor::Scheduled> m_handle;
    };

    // A task just put in its slot by start(Slot): its token, and the stop token its work watches.
    struct Started {
        Token token;
        std::stop_token stopToken;
    };

    EditorTaskStore() = default;
    EditorTaskStore(const EditorTaskStore&) = delete;
    EditorTaskStore& operator=(const EditorTaskStore&) = delete;

    // Cancels the slot's task, takes the next token, has `makeTask` start the new task with it, and
    // holds the handle it returns.
    void start(Slot, const std::function<Task(Token)>& makeTask);
    // The same for work that watches a stop token: the store makes its stop source.
    Started start(Slot);

    // Raises the slot's generation and answers a token carrying it. Generations start at 1 and are
    // never reset.
    Token nextToken(Slot);
    // 0 until the first token of the slot.
    std::uint64_t generation(Slot) const;

    // Holds the task in the token's slot, cancelling the task it replaces.
    void hold(Token, std::stop_source);

    bool holdsTask(Slot) const;
    // Cancels the task held in the slot, if any, and empties the slot.
    void cancel(Slot);
    // Cancels every slot's task, in the order of the slots.
    void cancelAll();
    // Empties the slot only when the task held there carries the token's generation; cancels nothing.
    void finish(Token);

private:
    struct Entry {
        Token token;
        Task task;
    };
    struct SlotState {
        std::uint64_t generation = 0;
        std::optional<Entry> entry;
    };

    SlotState& stateOf(Slot slot) { return m_slots[static_cast<std::size_t>(slot)]; }
    const SlotState& stateOf(Slot slot) const { return m_slots[static_cast<std::size_t>(slot)]; }

    std::array<SlotState, slotCount> m_slots;
};

}
