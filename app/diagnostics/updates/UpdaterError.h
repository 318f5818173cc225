#pragma once

#include "app/setup/AppInstallUpdateGuidance.h"
#include "platform/error/Error.h"
#include "platform/error/ErrorIdentity.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

// Why the updater did not start or why an update check ended without an update to offer. Each case
// has a stable number in the updater's domain, which the update controllers and the install guidance
// classify by.
class UpdaterError : public Error, public IdentifiedError {
public:
    // Shared with the install guidance, which tells the updater's refusals apart by it.
    static constexpr std::string_view domain = AppInstallUpdateGuidance::updaterErrorDomain;

    enum class Code {
        missingUpdatePublicKey = 1,
        invalidFeedURL = 4,
        invalidHostVersion = 6,
        appcastParseFailed = 1000,
        noUpdateFound = 1001,
        appcastFetchFailed = 1002,
        // The installing half: the download, its checks, the staging and the swap at quit.
        downloadFailed = 2001,
        archiveLengthMismatch = 2002,
        archiveSignatureInvalid = 2003,
        stagingFailed = 2004,
        installationNotWritable = 2005,
        installationFailed = 2006,
        checkRefused = 4001,
    };

    UpdaterError(Code, std::string message, Details = {});

    Code updaterCode() const { return m_updaterCode; }
    long long numericCode() const { return static_cast<long long>(m_updaterCode); }
    ErrorIdentity identity() const override { return { std::string(domain), numericCode() }; }

    static UpdaterError noUpdateFound();

private:
    Code m_updaterCode;
};

template<>
struct EnumRawValues<UpdaterError::Code> {
    using Code = UpdaterError::Code;
    static constexpr std::string_view typeName = "UpdaterError";
    static constexpr RawValueCase<Code> cases[] = {
        { Code::missingUpdatePublicKey, "missingUpdatePublicKey" },
        { Code::invalidFeedURL, "invalidFeedURL" },
        { Code::invalidHostVersion, "invalidHostVersion" },
        { Code::appcastParseFailed, "appcastParseFailed" },
        { Code::noUpdateFound, "noUpdateFound" },
        { Code::appcastFetchFailed, "appcastFetchFailed" },
        { Code::downloadFailed, "downloadFailed" },
        { Code::archiveLengthMismatch, "archiveLengthMismatch" },
        { Code::archiveSignatureInvalid, "archiveSignatureInvalid" },
        { Code::stagingFailed, "stagingFailed" },
        { Code::installationNotWritable, "installationNotWritable" },
        { Code::installationFailed, "installationFailed" },
        { Code::checkRefused, "checkRefused" },
    };
};

}
