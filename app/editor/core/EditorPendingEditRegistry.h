#pragma once

#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace kestrovane {

// The edits of one editor that live for a while before they become part of the project (typed text, a
// timing drag, a trim drag, a coalesced style change, ...). Before undo or redo, save, export, close or
// a command, commitAll() commits every one of them, or refuses the action when one cannot be
// committed. Confined to the main thread, like the editor that owns it.
class EditorPendingEditRegistry {
public:
    // In commit order: an edit later in the list may depend on one earlier being settled.
    enum class Kind {
        videoAnnotationTiming,
        viewInputs,
        annotationText,
        captionInput,
        trim,
        editorSnapshots,
        annotationProperties,
    };
    static constexpr std::size_t kindCount = 7;
    // Raw values are the commit order, 0 to 6; any other value names no kind.
    static constexpr int rawValue(Kind kind) { return static_cast<int>(kind); }
    static constexpr std::optional<Kind> kind(int rawValue)
    {
        if (rawValue < 0 || rawValue >= static_cast<int>(kindCount))
            return std::nullopt;
        return static_cast<Kind>(rawValue);
    }

    // `export_` because `export` is a keyword.
    enum class Reason { undoRedo, save, export_, close, command };

    struct Blocked {
        Kind kind;
        bool operator==(const Blocked&) const = default;
    };
    struct Refused {
        Kind kind;
        bool operator==(const Refused&) const = default;
    };
    // commitAll() was called from inside a running commit.
    struct Reentrant {
        bool operator==(const Reentrant&) const = default;
    };
    using Failure = std::variant<Blocked, Refused, Reentrant>;

    // What the registry asks of one kind of edit.
    struct Entry {
        std::function<bool()> hasPending;
        // True while the edit cannot be committed from outside, e.g. during a drag.
        std::function<bool(Reason)> blocks;
        // True once the edit is settled.
        std::function<bool(Reason)> commit;
    };

    EditorPendingEditRegistry() = default;
    EditorPendingEditRegistry(const EditorPendingEditRegistry&) = delete;
    EditorPendingEditRegistry& operator=(const EditorPendingEditRegistry&) = delete;

    // One entry per kind: registering a kind again replaces its entry.
    void registerKind(Kind, Entry);
    // False for a kind that is not registered.
    bool hasPending(Kind) const;

    // Asks every registered kind, in kind order, whether it blocks the reason, and only when none does
    // commits them in the same order, stopping at the first that refuses. A refusal leaves the kinds
    // before it committed; nothing is rolled back. Answers whether everything was committed; when not,
    // lastFailure() tells why.
    bool commitAll(Reason);

    bool isCommitting() const { return m_isCommitting; }
    const std::optional<Failure>& lastFailure() const { return m_lastFailure; }

private:
    std::array<std::optional<Entry>, kindCount> m_entries;
    bool m_isCommitting = false;
    std::optional<Failure> m_lastFailure;
};

}
