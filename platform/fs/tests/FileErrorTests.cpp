#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kestrovane;

TEST(FileError, MissingFileErrorsAreRecognisedDirectlyAndThroughTheirUnderlyingError)
{
    auto missing = std::make_shared<PosixError>(ENOENT, "open");
    auto denied = std::make_shared<PosixError>(EACCES, "open");
    struct Case {
        const char* name;
        std::shared_ptr<std::exception> error;
        bool missing;
    };
    std::vector<Case> cases {
        { "file no such file", std::make_shared<FileError>(FileError::Code::fileNoSuchFile), true },
        { "file read no such file", std::make_shared<FileError>(FileError::Code::fileReadNoSuchFile), true },
        { "ENOENT", missing, true },
        { "EACCES", denied, false },
        { "file read unknown", std::make_shared<FileError>(FileError::Code::fileReadUnknown), false },
        { "posix error numbered like the file code 4", std::make_shared<PosixError>(4, "read"), false },
        { "file error wrapping ENOENT", std::make_shared<FileError>(FileError::Code::fileReadUnknown, "", missing), true },
        { "posix error wrapping file 260",
            std::make_shared<PosixError>(EIO, "read", "", std::make_shared<FileError>(FileError::Code::fileReadNoSuchFile)), true },
        { "file error wrapping EACCES", std::make_shared<FileError>(FileError::Code::fileWriteUnknown, "", denied), false },
        { "foreign exception", std::make_shared<std::runtime_error>("no such file"), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isMissingFileError(*testCase.error), testCase.missing);
    }
}

TEST(FileError, FileCodesAndPosixNumbersLiveInSeparateDomains)
{
    FileError file(FileError::Code::fileNoSuchFile);
    PosixError posix(4, "read");
    EXPECT_EQ(file.number(), 4);
    EXPECT_EQ(posix.errorNumber(), EINTR);
    EXPECT_NE(file.code(), posix.code());
    EXPECT_EQ(FileError(FileError::Code::fileWriteOutOfSpace).number(), 640);
    EXPECT_STREQ(FileError::codeName(FileError::Code::fileReadTooLarge), "fileReadTooLarge");
}

TEST(PosixError, UnknownNumbersBecomeInputOutputError)
{
    EXPECT_EQ(PosixError(0, "read").errorNumber(), EIO);
    EXPECT_EQ(PosixError(-3, "read").errorNumber(), EIO);
    EXPECT_EQ(PosixError(99999, "read").errorNumber(), EIO);
    EXPECT_EQ(PosixError(ENOTDIR, "read").errorNumber(), ENOTDIR);
    EXPECT_EQ(PosixError(0, "read").code(), "posix." + std::to_string(EIO));
}
