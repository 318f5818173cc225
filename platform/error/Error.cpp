#include "platform/error/Error.h"

#include <ostream>

namespace kestrovane {

Error::Error(std::string code, std::string message, Details details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_summary(m_code + ": " + m_message)
{
}

std::ostream& operator<<(std::ostream& out, const Error& error)
{
    out << error.what();
    for (const auto& [key, value] : error.details())
        out << " " << key << "=" << value;
    return out;
}

}
