#pragma once

#include "platform/error/Error.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kestrovane {

// A refusal of a file check, in the file-error domain (its own numbering, never confused with an
// errno of the same value: FileError 4 and PosixError 4 are different errors).
class FileError : public Error {
public:
    enum class Code {
        fileNoSuchFile = 4,
        fileReadUnknown = 256,
        fileReadNoPermission = 257,
        fileReadCorruptFile = 259,
        fileReadNoSuchFile = 260,
        fileReadTooLarge = 263,
        fileWriteUnknown = 512,
        fileWriteNoPermission = 513,
        fileWriteInvalidFileName = 514,
        fileWriteFileExists = 516,
        fileWriteOutOfSpace = 640,
    };

    explicit FileError(Code, std::string detail = {}, std::shared_ptr<const Error> underlying = {});
    // The error about one file: the message names it as people read it (its last component), the
    // details keep the whole path.
    static FileError aboutFile(Code, const std::filesystem::path& file, std::shared_ptr<const Error> underlying = {});

    // The file the error is about, when it names one.
    const std::optional<std::filesystem::path>& file() const noexcept { return m_file; }

    Code fileCode() const noexcept { return m_fileCode; }
    int number() const noexcept { return static_cast<int>(m_fileCode); }
    const std::shared_ptr<const Error>& underlying() const noexcept { return m_underlying; }
    const Error* chainedCause() const noexcept override { return m_underlying.get(); }

    // Where a replace operation that failed half-way left the previous item, when it says so.
    const std::optional<std::filesystem::path>& originalItemLocation() const noexcept { return m_originalItemLocation; }
    void setOriginalItemLocation(std::filesystem::path location) { m_originalItemLocation = std::move(location); }

    static const char* codeName(Code);

private:
    FileError(Code, std::string detail, std::shared_ptr<const Error> underlying, std::optional<std::filesystem::path> file);

    Code m_fileCode;
    std::shared_ptr<const Error> m_underlying;
    std::optional<std::filesystem::path> m_file;
    std::optional<std::filesystem::path> m_originalItemLocation;
};

// Whether an errno says that there is no room left: the volume is full (ENOSPC) or the owner's quota
// is used up (EDQUOT).
bool isOutOfSpaceErrorNumber(int errorNumber);

// For a catch block: rethrows the error in flight, except a PosixError that says there is no room left,
// which becomes fileWriteOutOfSpace about the file, with the PosixError beneath it. Callers name the
// file the person asked to write, not the temporary that did not fit.
[[noreturn]] void rethrowNamingOutOfSpace(const std::filesystem::path& file);

// Runs the step with rethrowNamingOutOfSpace about the file as its catch block.
template<typename Step>
auto reportingOutOfSpaceAbout(const std::filesystem::path& file, Step&& step) -> decltype(step())
{
    try {
        return std::forward<Step>(step)();
    } catch (...) {
        rethrowNamingOutOfSpace(file);
    }
}

// The domain ("posix", "file", or the code of another error) and number of an error, as logs report
// it: the same failure always logs the same pair.
struct ErrorDomainCode {
    std::string domain;
    std::int64_t code = 0;
};
ErrorDomainCode errorDomainCode(const std::exception&);

// Whether the error, or an error underneath it (followed down the chain), passes the test.
bool anyErrorInChain(const std::exception&, const std::function<bool(const Error&)>& test);

// True for the file errors "no such file" (4 and 260), the POSIX error ENOENT, or an error whose
// underlying error is one of these.
bool isMissingFileError(const std::exception&);

// True for the file error "out of space" (640), the POSIX errors ENOSPC and EDQUOT, or an error whose
// underlying error is one of these.
bool isOutOfSpaceError(const std::exception&);

}
