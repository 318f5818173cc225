#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// An action was refused because an edit in progress could not be committed first.
class EditorPendingEditError : public Error {
public:
    enum class Kind { unfinishedEdit };

    static EditorPendingEditError unfinishedEdit();
    // Also the reason given by other errors that refuse an action for an unfinished edit.
    static std::string unfinishedEditMessage();

    Kind kind() const noexcept { return m_kind; }

private:
    EditorPendingEditError(Kind, std::string code, std::string message);

    Kind m_kind;
};

}
