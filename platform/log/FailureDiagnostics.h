#pragma once

#include "platform/error/Error.h"
#include "platform/log/DiagnosticData.h"

#include <cstddef>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

namespace kestrovane::FailureDiagnostics {

// The error and up to two errors beneath it, for a breadcrumb: "domain" and "code" of the error's
// identity (ErrorIdentity), "cause_1_domain", "cause_1_code", "cause_2_domain" and "cause_2_code" for
// the ones beneath (an error met twice ends the chain, so a cycle is never followed). Never fails.
DiagnosticData data(const Error&);
// The same for any exception; one that is not our error has no chain.
DiagnosticData data(const std::exception&);

// The text with every Unicode scalar kept when it is a letter, mark or number of any script or one of
// ".", "_", "-", and "_" in place of any other (an ill-formed byte is one "_"); only the first
// maximumScalars scalars are read. Letter case stays.
std::string tokenCharacters(std::string_view text, std::size_t maximumScalars = std::numeric_limits<std::size_t>::max());

// A domain as diagnostics carry it: its first 80 scalars, mapped by tokenCharacters.
std::string domainToken(std::string_view domain);

// The name of the error's type without its namespaces, such as "PosixError".
std::string typeName(const std::exception&);

}
