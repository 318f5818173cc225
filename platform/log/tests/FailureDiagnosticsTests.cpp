#include "platform/log/FailureDiagnostics.h"

#include "platform/fs/FileError.h"
#include "platform/error/ErrorIdentity.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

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

namespace {

// An error whose domain is whatever the case needs, chained to another or to itself.
class ChainedError final : public Error, public IdentifiedError {
public:
    ChainedError(std::string domain, std::int64_t code, std::shared_ptr<const Error> cause = {})
        : Error("chained", "message")
        , m_identity { std::move(domain), code }
        , m_cause(std::move(cause))
    {
    }
    ErrorIdentity identity() const override { return m_identity; }
    const Error* chainedCause() const noexcept override { return m_isItsOwnCause ? this : m_cause.get(); }
    void becomeItsOwnCause() { m_isItsOwnCause = true; }

private:
    ErrorIdentity m_identity;
    std::shared_ptr<const Error> m_cause;
    bool m_isItsOwnCause = false;
};

std::string repeated(std::string_view part, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += part;
    return text;
}

}

TEST(FailureDiagnosticsTests, ChainsAreCutAndDomainsMappedScalarByScalar)
{
    auto chainOfFive = [] {
        std::shared_ptr<const Error> cause;
        for (int level = 4; level >= 1; --level)
            cause = std::make_shared<ChainedError>("level" + std::to_string(level), level, cause);
        return ChainedError("level0", 0, cause);
    };
    auto ownCause = [] {
        ChainedError error("self", 3);
        error.becomeItsOwnCause();
        return error;
    };
    struct Case {
        const char* name;
        std::function<DiagnosticData()> data;
        DiagnosticData expected;
    };
    const std::vector<Case> cases {
        { "no underlying error", [] { return FailureDiagnostics::data(ChainedError("plain", 9)); },
            { { "domain", std::string("plain") }, { "code", std::int64_t(9) } } },
        { "a chain of five keeps three levels", [&] { return FailureDiagnostics::data(chainOfFive()); },
            { { "domain", std::string("level0") }, { "code", std::int64_t(0) }, { "cause_1_domain", std::string("level1") },
                { "cause_1_code", std::int64_t(1) }, { "cause_2_domain", std::string("level2") }, { "cause_2_code", std::int64_t(2) } } },
        { "its own underlying error", [&] { return FailureDiagnostics::data(ownCause()); },
            { { "domain", std::string("self") }, { "code", std::int64_t(3) } } },
        { "scripts, a space and a slash", [] { return FailureDiagnostics::data(ChainedError("Ωμέγα Кот/猫ab", 1)); },
            { { "domain", std::string("Ωμέγα_Кот_猫ab") }, { "code", std::int64_t(1) } } },
        { "cut at 80 scalars", [] { return FailureDiagnostics::data(ChainedError(repeated("Ж", 100), 1)); },
            { { "domain", repeated("Ж", 80) }, { "code", std::int64_t(1) } } },
        // 50 letters with a combining mark are 100 scalars: the cut falls after the 40th mark.
        { "combining marks count as scalars", [] { return FailureDiagnostics::data(ChainedError(repeated("e\u0301", 50), 1)); },
            { { "domain", repeated("e\u0301", 40) }, { "code", std::int64_t(1) } } },
        { "ill-formed UTF-8", [] { return FailureDiagnostics::data(ChainedError("a\xc3\x28\xff" "b", 1)); },
            { { "domain", std::string("a___b") }, { "code", std::int64_t(1) } } },
        { "system error", [] { return FailureDiagnostics::data(std::system_error(ENOENT, std::generic_category())); },
            { { "domain", std::string("posix") }, { "code", std::int64_t(ENOENT) } } },
        { "another exception", [] { return FailureDiagnostics::data(std::runtime_error("at /home/me")); },
            { { "domain", std::string("unknown") }, { "code", std::int64_t(0) } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.data(), entry.expected);
    }
}

}
