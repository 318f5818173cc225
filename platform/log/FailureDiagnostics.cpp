#include "platform/log/FailureDiagnostics.h"

#include "platform/error/ErrorIdentity.h"
#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace kestrovane::FailureDiagnostics {

namespace {

constexpr std::size_t maximumDomainScalars = 80;
constexpr int maximumCauses = 2;

bool isTokenScalar(char32_t scalar)
{
    return scalar == U'.' || scalar == U'_' || scalar == U'-' || isLetterMarkOrNumberScalar(scalar);
}

void describe(const ErrorIdentity& identity, const std::string& prefix, DiagnosticData& data)
{
    data[prefix + "domain"] = domainToken(identity.domain);
    data[prefix + "code"] = identity.code;
}

}

std::string tokenCharacters(std::string_view text, std::size_t maximumScalars)
{
    std::string result;
    result.reserve(std::min(text.size(), maximumScalars));
    for (std::size_t scalars = 0; !text.empty() && scalars < maximumScalars; ++scalars) {
        const std::size_t length = UnicodeScalars::sequenceLength(text);
        if (length == 0) {
            result += '_';
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = text.substr(0, length);
        if (isTokenScalar(firstUnicodeScalar(sequence).value_or(U'_')))
            result += sequence;
        else
            result += '_';
        text.remove_prefix(length);
    }
    return result;
}

std::string domainToken(std::string_view domain)
{
    return tokenCharacters(domain, maximumDomainScalars);
}

DiagnosticData data(const Error& error)
{
    DiagnosticData result;
    describe(errorIdentity(error), "", result);
    std::vector<const Error*> visited { &error };
    const Error* cause = error.chainedCause();
    for (int index = 1; index <= maximumCauses && cause; ++index) {
        for (const Error* seen : visited) {
            if (seen == cause)
                return result;
        }
        describe(errorIdentity(*cause), "cause_" + std::to_string(index) + "_", result);
        visited.push_back(cause);
        cause = cause->chainedCause();
    }
    return result;
}

DiagnosticData data(const std::exception& exception)
{
    if (const auto* error = dynamic_cast<const Error*>(&exception))
        return data(*error);
    DiagnosticData result;
    describe(errorIdentity(exception), "", result);
    return result;
}

std::string typeName(const std::exception& error)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(error).name();
    if (auto separator = name.rfind("::"); separator != std::string::npos)
        name.erase(0, separator + 2);
    return name;
}

}
