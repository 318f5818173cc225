#include "tests/support/EnvironmentPath.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrovane::test {

std::filesystem::path environmentPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        throw std::runtime_error(std::string(variable) + " is not set: ctest sets it for this test program; to run the program by hand, set it to the path ctest gives (ctest --show-only=json-v1 lists it)");
    return value;
}

}
