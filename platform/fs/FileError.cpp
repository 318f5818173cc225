#include "platform/fs/FileError.h"

#include "platform/fs/PosixError.h"

#include <cerrno>

namespace kestrovane {

namespace {

struct CodeText {
    FileError::Code code;
    const char* name;
    const char* message;
    const char* fileMessage; // the message about one file, "%@" standing for its name
};

constexpr CodeText codeTexts[] = {
    { FileError::Code::fileNoSuchFile, "fileNoSuchFile", "The file doesn’t exist.", "The file “%@” doesn’t exist." },
    { FileError::Code::fileReadUnknown, "fileReadUnknown", "The file couldn’t be read.", "The file “%@” couldn’t be read." },
    { FileError::Code::fileReadNoPermission, "fileReadNoPermission", "You don’t have permission to read the file.",
        "You don’t have permission to read the file “%@”." },
    { FileError::Code::fileReadCorruptFile, "fileReadCorruptFile", "The file isn’t in the correct format.",
        "The file “%@” isn’t in the correct format." },
    { FileError::Code::fileReadNoSuchFile, "fileReadNoSuchFile", "The file doesn’t exist.", "The file “%@” doesn’t exist." },
    { FileError::Code::fileReadTooLarge, "fileReadTooLarge", "The file is too large.", "The file “%@” is too large." },
    { FileError::Code::fileWriteUnknown, "fileWriteUnknown", "The file couldn’t be saved.", "The file “%@” couldn’t be saved." },
    { FileError::Code::fileWriteNoPermission, "fileWriteNoPermission", "You don’t have permission to save the file.",
        "You don’t have permission to save the file “%@”." },
    { FileError::Code::fileWriteInvalidFileName, "fileWriteInvalidFileName", "The file name is invalid.",
        "The file name “%@” is invalid." },
    { FileError::Code::fileWriteFileExists, "fileWriteFileExists", "A file with the same name already exists.",
        "A file named “%@” already exists." },
    { FileError::Code::fileWriteOutOfSpace, "fileWriteOutOfSpace", "The file couldn’t be saved because there isn’t enough space.",
        "The file “%@” couldn’t be saved because there isn’t enough space." },
};

const CodeText& textFor(FileError::Code code)
{
    for (const auto& entry : codeTexts) {
        if (entry.code == code)
            return entry;
    }
    return codeTexts[6];
}

Error::Details detailsFor(FileError::Code code, const std::string& detail, const std::optional<std::filesystem::path>& file)
{
    Error::Details details { { "fileCode", std::to_string(static_cast<int>(code)) } };
    if (!detail.empty())
        details.emplace("detail", detail);
    if (file)
        details.emplace("path", file->native());
    return details;
}

// The name a person knows the file by: its last component, a trailing slash ignored.
std::string displayName(const std::filesystem::path& file)
{
    auto normal = file.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    auto name = normal.filename().native();
    return name.empty() ? file.native() : name;
}

std::string messageFor(FileError::Code code, const std::optional<std::filesystem::path>& file)
{
    const auto& text = textFor(code);
    if (!file)
        return text.message;
    std::string message = text.fileMessage;
    auto placeholder = message.find("%@");
    return message.replace(placeholder, 2, displayName(*file));
}

bool isMissingErrorItself(const Error& error)
{
    if (auto file = dynamic_cast<const FileError*>(&error))
        return file->fileCode() == FileError::Code::fileNoSuchFile || file->fileCode() == FileError::Code::fileReadNoSuchFile;
    if (auto posix = dynamic_cast<const PosixError*>(&error))
        return posix->errorNumber() == ENOENT;
    return false;
}

}

FileError::FileError(Code code, std::string detail, std::shared_ptr<const Error> underlying)
    : FileError(code, std::move(detail), std::move(underlying), std::nullopt)
{
}

FileError::FileError(Code code, std::string detail, std::shared_ptr<const Error> underlying, std::optional<std::filesystem::path> file)
    : Error("file." + std::to_string(static_cast<int>(code)), messageFor(code, file), detailsFor(code, detail, file))
    , m_fileCode(code)
    , m_underlying(std::move(underlying))
    , m_file(std::move(file))
{
}

FileError FileError::aboutFile(Code code, const std::filesystem::path& file, std::shared_ptr<const Error> underlying)
{
    return FileError(code, {}, std::move(underlying), file);
}

const char* FileError::codeName(Code code)
{
    return textFor(code).name;
}

ErrorDomainCode errorDomainCode(const std::exception& exception)
{
    if (auto posix = dynamic_cast<const PosixError*>(&exception))
        return { "posix", posix->errorNumber() };
    if (auto file = dynamic_cast<const FileError*>(&exception))
        return { "file", file->number() };
    if (auto other = dynamic_cast<const Error*>(&exception))
        return { other->code(), 0 };
    return { "unknown", 0 };
}

bool anyErrorInChain(const std::exception& exception, const std::function<bool(const Error&)>& test)
{
    for (auto error = dynamic_cast<const Error*>(&exception); error; error = error->chainedCause()) {
        if (test(*error))
            return true;
    }
    return false;
}

bool isMissingFileError(const std::exception& exception)
{
    return anyErrorInChain(exception, isMissingErrorItself);
}

bool isOutOfSpaceErrorNumber(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool isOutOfSpaceError(const std::exception& exception)
{
    return anyErrorInChain(exception, [](const Error& error) {
        if (auto file = dynamic_cast<const FileError*>(&error))
            return file->fileCode() == FileError::Code::fileWriteOutOfSpace;
        if (auto posix = dynamic_cast<const PosixError*>(&error))
            return isOutOfSpaceErrorNumber(posix->errorNumber());
        return false;
    });
}

void rethrowNamingOutOfSpace(const std::filesystem::path& file)
{
    try {
        throw;
    } catch (const PosixError& error) {
        if (isOutOfSpaceErrorNumber(error.errorNumber()))
            throw FileError::aboutFile(FileError::Code::fileWriteOutOfSpace, file, std::make_shared<PosixError>(error));
        throw;
    }
}

}
