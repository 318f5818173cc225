#pragma once

#include "platform/error/Error.h"
#include "platform/log/DiagnosticData.h"

#include <string>

namespace kestrovane::FailureDiagnostics {

// The error and up to two errors beneath it, for a breadcrumb: "domain" and "code" for the error,
// "cause_1_domain", "cause_1_code", "cause_2_domain" and "cause_2_code" for the ones beneath (an
// error met twice ends the chain). A code "<domain>.<number>" gives that domain and number; any other
// code is the domain, with number 0. Domains are cut to 80 characters, and characters other than
// letters, digits, ".", "_" and "-" become "_". Never fails.
DiagnosticData data(const Error&);

// The name of the error's type without its namespaces, such as "PosixError".
std::string typeName(const std::exception&);

}
