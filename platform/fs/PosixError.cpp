#include "platform/fs/PosixError.h"

#include <cstring>

namespace kestrovane {

namespace {

std::string describe(int errorNumber, const std::string& operation, const std::string& path)
{
    std::string text = operation + " failed";
    if (!path.empty())
        text += " for \"" + path + "\"";
    return text + ": " + std::strerror(errorNumber) + ".";
}

}

PosixError::PosixError(int errorNumber, const std::string& operation, const std::string& path)
    : Error("posix." + std::to_string(errorNumber), describe(errorNumber, operation, path),
          { { "errno", std::to_string(errorNumber) }, { "operation", operation } })
    , m_errorNumber(errorNumber)
{
}

}
