#pragma once

#include "app/diagnostics/feedback/FeedbackFormModel.h"
#include "app/diagnostics/feedback/MailtoHandler.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// One call of the crash reporter's feedback function.
struct SentFeedback {
    std::string category;
    std::string message;
    std::optional<std::string> email;
    std::optional<std::string> diagnostics;
    std::vector<std::string> attachments;
};

// A mail handler that is there or not, and the links it was asked to open.
struct ScriptedMailto final : MailtoHandler {
    bool present = false;
    std::vector<std::string> opened;
    bool hasHandler() const override { return present; }
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// The form's services over a real preference suite, a scripted reporter, scripted attachments (a file
// name gives an attachment of that many PNG bytes, "unreadable" and "huge" the two refusals) and a
// scripted mail handler and clipboard.
struct FeedbackFormFixture {
    TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    bool clientRunning = true;
    bool hasEndpoint = true;
    bool sendAnswer = true;
    std::vector<SentFeedback> sent;
    std::map<std::string, std::size_t> attachmentSizes;
    ScriptedMailto mailto;
    std::optional<std::string> supportAddress = std::string("help@kestrovane.example");
    std::vector<std::string> clipboard;
    FeedbackDiagnostics diagnostics { "1.4.0", "212", "beta", "Debian GNU/Linux 12 (bookworm) (6.1.0)", "granted", "unknown", "denied" };

    FeedbackFormModel::Services services()
    {
        return {
            .preferences = preferences,
            .isReportingClientRunning = [this] { return clientRunning; },
            .hasReportingEndpoint = hasEndpoint,
            .sendFeedback = [this](std::string_view category, std::string_view message, const std::optional<std::string>& email,
                                const std::optional<std::string>& summary, const std::vector<std::string>& attachments) {
                sent.push_back({ std::string(category), std::string(message), email, summary, attachments });
                return sendAnswer;
            },
            .loadAttachment = [this](const std::filesystem::path& file) {
                const std::string name = file.filename().string();
                if (name == "unreadable")
                    throw FeedbackAttachmentError(FeedbackAttachmentError::Code::unsupportedImage);
                if (name == "huge")
                    throw FeedbackAttachmentError(FeedbackAttachmentError::Code::tooLarge);
                FeedbackAttachment attachment;
                attachment.id = QUuid::createUuid();
                attachment.fileName = name;
                attachment.data = QByteArray(static_cast<qsizetype>(attachmentSizes.at(name)), 'p');
                return attachment;
            },
            .mailto = &mailto,
            .supportAddress = supportAddress,
            .copyToClipboard = [this](const std::string& text) { clipboard.push_back(text); },
        };
    }
    std::unique_ptr<FeedbackFormModel> makeModel() { return std::make_unique<FeedbackFormModel>(diagnostics, services()); }
};

}
