#pragma once

#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// Which alert of the install flow is shown; the shell builds and runs it.
class AppInstallPresentationKind {
public:
    enum class Case {
        install, // the URL of the planned copy
        existing, // the URL of a copy already in an Applications folder
        finder,
        failed,
        copying,
    };

    // The answer of the first button; the second gives one more, and so on.
    static constexpr int firstButtonResponse = 1000;

    static AppInstallPresentationKind install(Url planned) { return AppInstallPresentationKind(Case::install, std::move(planned)); }
    static AppInstallPresentationKind existing(Url copy) { return AppInstallPresentationKind(Case::existing, std::move(copy)); }
    static AppInstallPresentationKind finder() { return AppInstallPresentationKind(Case::finder); }
    static AppInstallPresentationKind failed() { return AppInstallPresentationKind(Case::failed); }
    static AppInstallPresentationKind copying() { return AppInstallPresentationKind(Case::copying); }

    Case kind() const { return m_case; }
    // Present exactly for install and existing.
    const std::optional<Url>& url() const { return m_url; }

    bool operator==(const AppInstallPresentationKind&) const = default;

private:
    explicit AppInstallPresentationKind(Case kind, std::optional<Url> url = std::nullopt)
        : m_case(kind)
        , m_url(std::move(url))
    {
    }

    Case m_case;
    std::optional<Url> m_url;
};

}
