#include "app/diagnostics/SupportContact.h"

#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/storage/bundle/DistributionConfiguration.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <fstream>

namespace kestrovane {

namespace {

// A value of os-release, with its quotes taken off.
std::string unquoted(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

}

SupportContact::Details SupportContact::Details::current()
{
    const auto& bundle = BundleInfoDictionary::main();
    std::filesystem::path osRelease = "/etc/os-release";
    std::error_code error;
    if (!std::filesystem::exists(osRelease, error))
        osRelease = "/usr/lib/os-release";
    return Details {
        .shortVersion = bundle.string(BundleInfoDictionary::shortVersionStringKey).value_or("unknown"),
        .bundleVersion = bundle.string(BundleInfoDictionary::versionKey).value_or("unknown"),
        .channel = std::string(rawValue(DistributionConfiguration::channel())),
        .systemVersion = SupportContact::systemVersion(osRelease),
    };
}

std::string SupportContact::systemVersion(const std::filesystem::path& osRelease)
{
    std::ifstream file(osRelease);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("PRETTY_NAME=")) {
            auto value = unquoted(line.substr(std::string_view("PRETTY_NAME=").size()));
            if (!value.empty())
                return value;
        }
    }
    return "Linux";
}

std::string SupportContact::body(const Details& details, const std::optional<std::string>& reference)
{
    std::string text = "\r\n---\r\nApp: " + details.shortVersion + " (" + details.bundleVersion + ")\r\nChannel: " + details.channel
        + "\r\nLinux: " + details.systemVersion;
    if (reference && !reference->empty())
        text += "\r\nReference: " + *reference;
    return text;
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

bool SupportContact::openInMailApp(const std::string& url)
{
    QProcess query;
    query.start("xdg-mime", { "query", "default", "x-scheme-handler/mailto" });
    if (!query.waitForStarted(5000) || !query.waitForFinished(5000))
        return false;
    if (query.exitStatus() != QProcess::NormalExit || query.readAllStandardOutput().trimmed().isEmpty())
        return false;
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    return link.isValid() && QDesktopServices::openUrl(link);
}

}
