#include "app/diagnostics/feedback/FeedbackFormModel.h"

#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/diagnostics/feedback/SupportContact.h"
#include "app/model/project/AppPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <numeric>

namespace kestrovane {

namespace {

constexpr const char* warningIcon = "exclamationmark.triangle.fill";

std::string text(const char* key)
{
    return Localizer::shared().localizedString(key);
}

bool isTrimmable(unsigned char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' || character == '\f';
}

// Without ASCII white space and line breaks at either end.
std::string trimmed(const std::string& value)
{
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && isTrimmable(static_cast<unsigned char>(value[begin])))
        ++begin;
    while (end > begin && isTrimmable(static_cast<unsigned char>(value[end - 1])))
        --end;
    return value.substr(begin, end - begin);
}

}

FeedbackFormModel::FeedbackFormModel(FeedbackDiagnostics initialDiagnostics, Services services)
    : m_diagnostics(std::move(initialDiagnostics))
    , m_services(std::move(services))
{
    m_channelWasAvailable = isReportingChannelAvailable();
    if (m_services.preferences)
        m_preferenceChange = m_services.preferences->didChange().connect([this] { followChannel(); });
}

void FeedbackFormModel::setCategory(FeedbackCategory category)
{
    m_category = category;
    notify(false);
}

void FeedbackFormModel::setMessage(std::string message)
{
    m_message = std::move(message);
    notify(false);
}

void FeedbackFormModel::setEmail(std::string email)
{
    m_email = std::move(email);
    notify(false);
}

void FeedbackFormModel::setIncludesDiagnostics(bool includes)
{
    m_includesDiagnostics = includes;
    notify(false);
}

bool FeedbackFormModel::isReportingChannelAvailable() const
{
    if (!m_services.hasReportingEndpoint)
        return false;
    const bool enabled = !m_services.preferences || AppPreferences::diagnosticsReportingEnabled(*m_services.preferences);
    return enabled && m_services.isReportingClientRunning && m_services.isReportingClientRunning();
}

bool FeedbackFormModel::canSubmit() const
{
    return !m_isSending && isReportingChannelAvailable() && !trimmed(m_message).empty();
}

std::optional<std::string> FeedbackFormModel::normalizedEmail() const
{
    std::string address = trimmed(m_email);
    if (address.empty())
        return std::nullopt;
    return address;
}

std::size_t FeedbackFormModel::attachmentTotalBytes() const
{
    return std::accumulate(m_attachments.begin(), m_attachments.end(), std::size_t(0),
        [](std::size_t total, const FeedbackAttachment& attachment) { return total + static_cast<std::size_t>(attachment.data.size()); });
}

std::string FeedbackFormModel::reportingChannelNotice() const
{
    if (m_services.hasReportingEndpoint)
        return text("Sending feedback uses the crash and stability reporting channel. Turn on “Send crash and stability reports” in Settings › "
                    "Advanced, then relaunch Kestrovane to send.");
    // Telling the user to turn reporting on would be false here: this build sends no report at all.
    std::string notice = text("This build of Kestrovane has no feedback service.");
    if (canEmailSupport())
        notice += " " + text("Use Email support instead.");
    return notice;
}

void FeedbackFormModel::submitFeedback()
{
    // A send runs to its end before another may start; the button is disabled meanwhile.
    if (!canSubmit() || !m_services.sendFeedback)
        return;
    m_isSending = true;
    std::vector<std::string> attachments;
    attachments.reserve(m_attachments.size());
    for (const FeedbackAttachment& attachment : m_attachments)
        attachments.push_back(attachment.data.toStdString());
    const std::optional<std::string> diagnostics = m_includesDiagnostics ? std::optional(m_diagnostics.summary()) : std::nullopt;
    bool sent = false;
    try {
        sent = m_services.sendFeedback(localizedTitleString(m_category), trimmed(m_message), normalizedEmail(), diagnostics, attachments);
    } catch (const std::exception&) {
        sent = false;
    }
    m_isSending = false;
    if (!sent) {
        setStatus(StatusMessage { text("Couldn’t send. Try again."), warningIcon, Style::error });
        return;
    }
    m_message.clear();
    m_email.clear();
    const bool hadAttachments = !m_attachments.empty();
    m_attachments.clear();
    setStatus(StatusMessage { text("Thanks, got it."), "checkmark.circle.fill", Style::info });
    if (hadAttachments)
        m_refitNeeded.emit();
}

void FeedbackFormModel::emailSupport()
{
    if (!m_services.supportAddress)
        return;
    const std::string& address = *m_services.supportAddress;
    const std::string url = SupportContact::mailtoURL(address, m_diagnostics.details());
    if (m_services.mailto && SupportContact::openInMailApp(url, *m_services.mailto))
        return;
    if (m_services.copyToClipboard)
        m_services.copyToClipboard(address);
    setStatus(StatusMessage { SupportContact::mailAppMissingMessage(address), "doc.on.clipboard", Style::info });
}

void FeedbackFormModel::attachmentsChosen(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return;
    if (m_attachments.size() + files.size() > 1) {
        setStatus(StatusMessage { text("You can attach one image."), warningIcon, Style::error });
        return;
    }
    std::vector<FeedbackAttachment> loaded;
    for (const auto& file : files) {
        try {
            loaded.push_back(m_services.loadAttachment(file));
        } catch (const FeedbackAttachmentError& error) {
            const bool tooLarge = error.errorCode() == FeedbackAttachmentError::Code::tooLarge;
            setStatus(StatusMessage { text(tooLarge ? "Attachments can be up to 3 MB total." : "That image couldn’t be attached."), warningIcon, Style::error });
            return;
        } catch (const std::exception&) {
            setStatus(StatusMessage { text("That image couldn’t be attached."), warningIcon, Style::error });
            return;
        }
    }
    std::size_t total = attachmentTotalBytes();
    for (const FeedbackAttachment& attachment : loaded)
        total += static_cast<std::size_t>(attachment.data.size());
    if (total > maximumAttachmentBytes) {
        setStatus(StatusMessage { text("Attachments can be up to 3 MB total."), warningIcon, Style::error });
        return;
    }
    for (FeedbackAttachment& attachment : loaded)
        m_attachments.push_back(std::move(attachment));
    m_refitNeeded.emit();
    setStatus(std::nullopt);
}

void FeedbackFormModel::removeAttachment(const QUuid& id)
{
    const auto before = m_attachments.size();
    std::erase_if(m_attachments, [&id](const FeedbackAttachment& attachment) { return attachment.id == id; });
    notify(m_attachments.size() != before);
}

void FeedbackFormModel::setStatus(std::optional<StatusMessage> status)
{
    const bool textChanged = (status ? status->text : std::string()) != (m_status ? m_status->text : std::string()) || status.has_value() != m_status.has_value();
    m_status = std::move(status);
    notify(textChanged);
}

void FeedbackFormModel::followChannel()
{
    const bool available = isReportingChannelAvailable();
    const bool changedAvailability = available != m_channelWasAvailable;
    m_channelWasAvailable = available;
    notify(changedAvailability);
}

void FeedbackFormModel::notify(bool refit)
{
    m_changed.emit();
    if (refit)
        m_refitNeeded.emit();
}

}
