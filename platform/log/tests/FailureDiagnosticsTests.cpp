#include "platform/log/FailureDiagnostics.h"

#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <cerrno>

namespace failureDiagnosticsTests {

using namespace kestrovane;

TEST(FailureDiagnosticsTests, DescribesTheErrorAndUpToTwoCausesBeneathIt)
{
    auto deepest = std::make_shared<PosixError>(EIO, "read");
    auto middle = std::make_shared<FileError>(FileError::Code::fileReadUnknown, "", deepest);
    auto middlePosix = std::make_shared<PosixError>(ENOSPC, "write", "", middle);
    PosixError top(EEXIST, "open", "/tmp/a", middlePosix);

    DiagnosticData expected {
        { "domain", std::string("posix") },
        { "code", std::int64_t(EEXIST) },
        { "cause_1_domain", std::string("posix") },
        { "cause_1_code", std::int64_t(ENOSPC) },
        { "cause_2_domain", std::string("file") },
        { "cause_2_code", std::int64_t(256) },
    };
    EXPECT_EQ(FailureDiagnostics::data(top), expected);
    EXPECT_EQ(FailureDiagnostics::typeName(top), "PosixError");
    EXPECT_EQ(FailureDiagnostics::typeName(*middle), "FileError");
    // Errors from outside the project are named the same way.
    EXPECT_EQ(FailureDiagnostics::typeName(std::runtime_error("boom")), "runtime_error");
}

namespace {

// An error of another component that carries its cause, as the media errors of FFmpeg failures do.
class WrappingError final : public Error {
public:
    explicit WrappingError(std::shared_ptr<const Error> cause)
        : Error("mediaWriteFailed", "The media file couldn’t be written.")
        , m_cause(std::move(cause))
    {
    }
    const Error* chainedCause() const noexcept override { return m_cause.get(); }

private:
    std::shared_ptr<const Error> m_cause;
};

}

TEST(FailureDiagnosticsTests, FollowsTheCauseOfAnyErrorThatCarriesOne)
{
    WrappingError top(std::make_shared<PosixError>(ENOSPC, "write"));
    DiagnosticData expected {
        { "domain", std::string("mediaWriteFailed") },
        { "code", std::int64_t(0) },
        { "cause_1_domain", std::string("posix") },
        { "cause_1_code", std::int64_t(ENOSPC) },
    };
    EXPECT_EQ(FailureDiagnostics::data(top), expected);
    EXPECT_TRUE(isOutOfSpaceError(top)) << "the file layer's chain walk follows it too";
}

TEST(FailureDiagnosticsTests, CodesWithoutANumberAreTheirDomainAndDomainsAreCleanedAndCut)
{
    struct Case {
        const char* name;
        std::string code;
        std::string domain;
        std::int64_t number;
    };
    const Case cases[] = {
        { "plain name", "mediaOpenFailed", "mediaOpenFailed", 0 },
        { "numbered", "SampleBufferWriterError.11", "SampleBufferWriterError", 11 },
        { "negative number", "engine.-3", "engine", -3 },
        { "number not at the end", "a.5b", "a.5b", 0 },
        { "odd characters", "com.kestrovane/x y:z", "com.kestrovane_x_y_z", 0 },
        { "too long", std::string(100, 'd'), std::string(80, 'd'), 0 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto data = FailureDiagnostics::data(Error(entry.code, "message"));
        EXPECT_EQ(data.size(), 2u);
        EXPECT_EQ(data["domain"], DiagnosticValue(entry.domain));
        EXPECT_EQ(data["code"], DiagnosticValue(entry.number));
    }
}

}
