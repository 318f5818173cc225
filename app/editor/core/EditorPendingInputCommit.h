#pragma once

#include "platform/signal/PublishedValue.h"
#include "platform/signal/Signal.h"
#include "platform/uuid/Uuid.h"

#include <set>

namespace kestrovane {

// Shared by one editor and its text fields. A field that holds typed text not yet applied registers it
// here under its own identifier and subscribes to requests(); when the editor must settle its edits it
// sends a request, and every field commits its text. Main thread only.
class EditorPendingInputCommit {
public:
    EditorPendingInputCommit() = default;
    EditorPendingInputCommit(const EditorPendingInputCommit&) = delete;
    EditorPendingInputCommit& operator=(const EditorPendingInputCommit&) = delete;

    // Announced before any published value of this object changes.
    const Signal<>& objectWillChange() const { return m_objectWillChange; }

    // Text fields subscribe here and commit their typed text when a request arrives.
    const Signal<>& requests() const { return m_requests; }
    void requestCommit() { m_requests.emit(); }

    // True while any field has registered uncommitted text.
    const PublishedValue<bool>& hasPendingEdits() const { return m_hasPendingEdits; }

    // Marks or clears uncommitted text of one field; hasPendingEdits is published only when it changes.
    void setPending(bool pending, const Uuid& owner);

private:
    Signal<> m_objectWillChange;
    Signal<> m_requests;
    PublishedValue<bool> m_hasPendingEdits { m_objectWillChange, false };
    std::set<Uuid> m_draftOwners;
};

}
