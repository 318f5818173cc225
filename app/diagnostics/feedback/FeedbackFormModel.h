#pragma once

#include "app/diagnostics/feedback/FeedbackAttachment.h"
#include "app/diagnostics/feedback/FeedbackCategory.h"
#include "app/diagnostics/feedback/FeedbackDiagnostics.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class MailtoHandler;
class UserDefaults;

// The feedback form's state and its three actions: sending the report through the crash reporter,
// the support mail, and the image the user picked. The report can be sent only while crash and
// stability reporting is on, the reporting client runs and the build has somewhere to send it. Main
// thread only.
class FeedbackFormModel {
public:
    enum class Style { neutral, info, warning, error };
    // The one line the form shows after an action.
    struct StatusMessage {
        std::string text;
        std::string icon;
        Style style = Style::neutral;
        bool operator==(const StatusMessage&) const = default;
    };

    using SendFeedback = std::function<bool(std::string_view category, std::string_view message, const std::optional<std::string>& email,
        const std::optional<std::string>& diagnostics, const std::vector<std::string>& attachments)>;

    struct Services {
        // "diagnostics.reportingEnabled" is followed while the form lives.
        std::shared_ptr<UserDefaults> preferences;
        std::function<bool()> isReportingClientRunning;
        // Whether the build names a reporting endpoint; without one nothing can ever be sent.
        bool hasReportingEndpoint = false;
        // True only once the report is queued durably.
        SendFeedback sendFeedback;
        std::function<FeedbackAttachment(const std::filesystem::path&)> loadAttachment = [](const std::filesystem::path& file) {
            return FeedbackAttachment::image(file);
        };
        MailtoHandler* mailto = nullptr;
        std::optional<std::string> supportAddress;
        std::function<void(const std::string&)> copyToClipboard;
    };

    static constexpr std::size_t maximumAttachmentBytes = 3'000'000;

    FeedbackFormModel(FeedbackDiagnostics initialDiagnostics, Services);

    // After every change of what the form shows.
    const Signal<>& changed() const { return m_changed; }
    // When the window should fit its content again: the number of attachments, the status text or the
    // channel's availability changed.
    const Signal<>& refitNeeded() const { return m_refitNeeded; }

    const FeedbackDiagnostics& initialDiagnostics() const { return m_diagnostics; }
    FeedbackCategory category() const { return m_category; }
    void setCategory(FeedbackCategory);
    const std::string& message() const { return m_message; }
    void setMessage(std::string);
    const std::string& email() const { return m_email; }
    void setEmail(std::string);
    bool includesDiagnostics() const { return m_includesDiagnostics; }
    void setIncludesDiagnostics(bool);
    const std::vector<FeedbackAttachment>& attachments() const { return m_attachments; }
    const std::optional<StatusMessage>& statusMessage() const { return m_status; }

    bool isReportingChannelAvailable() const;
    bool canSubmit() const;
    // Trimmed; none when empty. Nothing else is checked.
    std::optional<std::string> normalizedEmail() const;
    std::size_t attachmentTotalBytes() const;
    bool canEmailSupport() const { return m_services.supportAddress.has_value(); }
    // The notice shown while the channel is not available; what it says depends on the build.
    std::string reportingChannelNotice() const;

    void submitFeedback();
    void emailSupport();
    // The files the open panel answered; none when it was cancelled.
    void attachmentsChosen(const std::vector<std::filesystem::path>&);
    void removeAttachment(const QUuid&);

private:
    void setStatus(std::optional<StatusMessage>);
    void followChannel();
    void notify(bool countOrStatusChanged);

    FeedbackDiagnostics m_diagnostics;
    Services m_services;
    Signal<> m_changed;
    Signal<> m_refitNeeded;
    FeedbackCategory m_category = FeedbackCategory::problem;
    std::string m_message;
    std::string m_email;
    bool m_includesDiagnostics = true;
    std::vector<FeedbackAttachment> m_attachments;
    std::optional<StatusMessage> m_status;
    bool m_channelWasAvailable = false;
    bool m_isSending = false;
    Connection m_preferenceChange;
};

}
