#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace fileErrorTests {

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

TEST(FileError, OutOfSpaceErrorsAreRecognisedAnywhereDownTheChain)
{
    auto full = std::make_shared<PosixError>(ENOSPC, "write");
    struct Case {
        const char* name;
        std::shared_ptr<std::exception> error;
        bool outOfSpace;
    };
    std::vector<Case> cases {
        { "file out of space", std::make_shared<FileError>(FileError::Code::fileWriteOutOfSpace), true },
        { "ENOSPC", full, true },
        { "EDQUOT", std::make_shared<PosixError>(EDQUOT, "write"), true },
        { "EIO", std::make_shared<PosixError>(EIO, "write"), false },
        { "posix error numbered like the file code 640", std::make_shared<PosixError>(640, "write"), false },
        { "file write unknown", std::make_shared<FileError>(FileError::Code::fileWriteUnknown), false },
        { "ENOSPC two levels down",
            std::make_shared<FileError>(FileError::Code::fileWriteUnknown, "", std::make_shared<PosixError>(EIO, "write", "", full)), true },
        { "foreign exception", std::make_shared<std::runtime_error>("no space left"), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isOutOfSpaceError(*testCase.error), testCase.outOfSpace);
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

TEST(FileError, AnErrorAboutAFileNamesItInTheMessageAndKeepsItsPath)
{
    using Code = FileError::Code;
    const Code codes[] = { Code::fileNoSuchFile, Code::fileReadUnknown, Code::fileReadNoPermission, Code::fileReadCorruptFile,
        Code::fileReadNoSuchFile, Code::fileReadTooLarge, Code::fileWriteUnknown, Code::fileWriteNoPermission,
        Code::fileWriteInvalidFileName, Code::fileWriteFileExists, Code::fileWriteOutOfSpace };
    const std::filesystem::path file = "/home/ann/Movies/Demo Take.kestrovane/";
    for (auto code : codes) {
        SCOPED_TRACE(FileError::codeName(code));
        auto error = FileError::aboutFile(code, file);
        EXPECT_EQ(error.fileCode(), code);
        EXPECT_EQ(error.code(), FileError(code).code());
        EXPECT_NE(error.message().find("“Demo Take.kestrovane”"), std::string::npos) << error.message();
        EXPECT_EQ(error.message().find("%@"), std::string::npos);
        EXPECT_EQ(error.file(), file);
        EXPECT_EQ(error.details().at("path"), file.native());
        EXPECT_FALSE(FileError(code).file());
    }
    EXPECT_EQ(FileError::aboutFile(Code::fileWriteOutOfSpace, "/tmp/settings.json").message(),
        "The file “settings.json” couldn’t be saved because there isn’t enough space.");
}

TEST(FileError, OnlyAWriteThatRanOutOfRoomBecomesTheOutOfSpaceErrorAboutTheFile)
{
    struct Case {
        const char* name;
        std::exception_ptr thrown;
        bool outOfSpace;
    };
    const std::vector<Case> cases {
        { "volume full", std::make_exception_ptr(PosixError(ENOSPC, "write", "/v/.settings.json.tmp-1")), true },
        { "quota used up", std::make_exception_ptr(PosixError(EDQUOT, "write", "/v/.settings.json.tmp-1")), true },
        { "no permission", std::make_exception_ptr(PosixError(EACCES, "write", "/v/.settings.json.tmp-1")), false },
        { "a file error", std::make_exception_ptr(FileError(FileError::Code::fileWriteUnknown)), false },
        { "another exception", std::make_exception_ptr(std::runtime_error("x")), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::exception_ptr reported;
        try {
            try {
                std::rethrow_exception(testCase.thrown);
            } catch (...) {
                rethrowNamingOutOfSpace("/v/settings.json");
            }
        } catch (...) {
            reported = std::current_exception();
        }
        if (!testCase.outOfSpace) {
            EXPECT_TRUE(reported == testCase.thrown) << "another error was reported";
            continue;
        }
        try {
            std::rethrow_exception(reported);
        } catch (const FileError& error) {
            EXPECT_EQ(error.fileCode(), FileError::Code::fileWriteOutOfSpace);
            EXPECT_EQ(error.file(), std::filesystem::path("/v/settings.json"));
            auto underlying = std::dynamic_pointer_cast<const PosixError>(error.underlying());
            ASSERT_TRUE(underlying);
            EXPECT_TRUE(isOutOfSpaceErrorNumber(underlying->errorNumber()));
            EXPECT_NE(std::string(underlying->what()).find(".settings.json.tmp-1"), std::string::npos);
        } catch (...) {
            ADD_FAILURE() << "not the out-of-space file error";
        }
    }
}

}
