#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

namespace kestrovane::test {

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void ScopedEnvironment::remember(const std::string& name)
{
    const char* current = std::getenv(name.c_str());
    m_saved.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
}

ScopedEnvironment& ScopedEnvironment::set(const std::string& name, const std::string& value)
{
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    return *this;
}

ScopedEnvironment& ScopedEnvironment::unset(const std::string& name)
{
    remember(name);
    ::unsetenv(name.c_str());
    return *this;
}

}
