#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// Why an automation save ended without a saved package when the save itself gave no error to pass on.
class AutomationSaveError : public Error {
public:
    enum class Kind { saveNotCompleted };

    static AutomationSaveError saveNotCompleted();

    Kind kind() const noexcept { return m_kind; }

private:
    AutomationSaveError(Kind, std::string code, std::string message);

    Kind m_kind;
};

}
