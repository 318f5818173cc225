#include "app/diagnostics/feedback/SupportContact.h"

#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/text/Localizer.h"
#include "platform/text/OSVersionDescription.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cctype>

namespace kestrovane {

SupportContact::Details SupportContact::Details::current()
{
    const auto& bundle = BundleInfoDictionary::main();
    return Details {
        .appVersion = bundle.string(BundleInfoDictionary::shortVersionStringKey).value_or("unknown"),
        .buildNumber = bundle.string(BundleInfoDictionary::versionKey).value_or("unknown"),
        .channel = std::string(rawValue(DistributionConfiguration::channel())),
        .macOSVersion = osVersionDescription(),
    };
}

std::optional<std::string> SupportContact::supportAddress(const std::optional<std::string>& configured)
{
    if (!configured)
        return std::nullopt;
    const bool blank = std::all_of(configured->begin(), configured->end(), [](unsigned char character) { return std::isspace(character); });
    if (blank || configured->find("$(") != std::string::npos)
        return std::nullopt;
    return configured;
}

std::optional<std::string> SupportContact::supportAddress()
{
    return supportAddress(BundleInfoDictionary::main().string("KestrovaneSupportEmail"));
}

std::string SupportContact::body(const Details& details)
{
    return "\r\n---\r\nApp: " + details.appVersion + " (" + details.buildNumber + ")\r\nChannel: " + details.channel + "\r\nOS: " + details.macOSVersion;
}

std::string SupportContact::encoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size() * 3);
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            result += character;
        } else {
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        }
    }
    return result;
}

std::string SupportContact::mailtoURL(const std::string& address, const Details& details)
{
    // "@" stays readable: it is the one character an address needs that the encoding would change.
    std::string encodedAddress = encoded(address);
    for (std::size_t at = encodedAddress.find("%40"); at != std::string::npos; at = encodedAddress.find("%40", at + 1))
        encodedAddress.replace(at, 3, "@");
    return "mailto:" + encodedAddress + "?subject=" + encoded(subject) + "&body=" + encoded(body(details));
}

bool SupportContact::openInMailApp(const std::string& url, MailtoHandler& handler)
{
    if (!handler.hasHandler())
        return false;
    return handler.open(url);
}

std::string SupportContact::mailAppMissingMessage(const std::string& address)
{
    const Localizer& localizer = Localizer::shared();
    return localizer.localizedString("No mail app found.") + " " + address + " " + localizer.localizedString("was copied to your clipboard.");
}

void SupportContact::copyAddressToClipboard(const std::string& address)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(address));
}

}
