#include "platform/log/FailureDiagnostics.h"

#include <charconv>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace kestrovane::FailureDiagnostics {

namespace {

constexpr std::size_t maximumDomainLength = 80;
constexpr int maximumCauses = 2;

std::string sanitizedDomain(std::string_view domain)
{
    std::string result(domain.substr(0, maximumDomainLength));
    for (char& character : result) {
        bool kept = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')
            || character == '.' || character == '_' || character == '-';
        if (!kept)
            character = '_';
    }
    return result;
}

void describe(const Error& error, const std::string& prefix, DiagnosticData& data)
{
    const std::string& code = error.code();
    std::string_view domain = code;
    std::int64_t number = 0;
    if (auto dot = code.rfind('.'); dot != std::string::npos && dot + 1 < code.size()) {
        std::int64_t parsed = 0;
        auto [end, failure] = std::from_chars(code.data() + dot + 1, code.data() + code.size(), parsed);
        if (failure == std::errc() && end == code.data() + code.size()) {
            domain = std::string_view(code).substr(0, dot);
            number = parsed;
        }
    }
    data[prefix + "domain"] = sanitizedDomain(domain);
    data[prefix + "code"] = number;
}

}

DiagnosticData data(const Error& error)
{
    DiagnosticData result;
    describe(error, "", result);
    std::vector<const Error*> visited { &error };
    const Error* cause = error.chainedCause();
    for (int index = 1; index <= maximumCauses && cause; ++index) {
        for (const Error* seen : visited) {
            if (seen == cause)
                return result;
        }
        describe(*cause, "cause_" + std::to_string(index) + "_", result);
        visited.push_back(cause);
        cause = cause->chainedCause();
    }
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
