#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <memory>
#include <string>

namespace kestrovane::test {

// Switches the process's number formatting (LC_NUMERIC) to a locale whose decimal point is a comma for
// the object's lifetime, then back to what it was. An installed "de_DE.UTF-8" is used when there is
// one; otherwise a locale that defines only the number format is compiled with localedef into a
// temporary folder. `active()` says whether either worked: a machine may lack both.
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return m_active; }

private:
    bool compileOwnLocale();

    std::string m_previous;
    std::unique_ptr<TemporaryDirectory> m_folder;
    ScopedEnvironment m_environment;
    bool m_active = false;
};

}
