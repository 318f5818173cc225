#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane {

// A project close that did nothing at all: no window closed, nothing trashed. Its code is the wire
// code the router answers, its message the reply's error text.
class AutomationProjectCloseRefusal : public Error {
public:
    enum class Kind { projectNotFound, exportInProgress };

    static AutomationProjectCloseRefusal projectNotFound() { return AutomationProjectCloseRefusal(Kind::projectNotFound); }
    static AutomationProjectCloseRefusal exportInProgress() { return AutomationProjectCloseRefusal(Kind::exportInProgress); }

    Kind kind() const noexcept { return m_kind; }
    bool operator==(const AutomationProjectCloseRefusal& other) const { return m_kind == other.m_kind; }

private:
    explicit AutomationProjectCloseRefusal(Kind);

    Kind m_kind;
};

}
