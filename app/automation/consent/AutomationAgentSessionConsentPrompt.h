#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

class Localizer;

// What a consent prompt says about an agent session: the question, the two answers and the launcher
// the agent was started from, as far as it could be verified. Its texts are final: localized, and every
// launcher text already sanitised for display.
struct AutomationAgentSessionConsentPrompt {
    // What the presenter's completion receives: the first answer denies, the second allows.
    using ModalResponse = int;
    static constexpr ModalResponse denyResponse = 1000;
    static constexpr ModalResponse allowResponse = 1001;
    // Localization keys, and the texts where there is no translation.
    static constexpr std::string_view denyButtonText = "Don\u2019t Allow";
    static constexpr std::string_view allowButtonText = "Allow This Session";

    struct Verified {
        std::string displayName;
        bool operator==(const Verified&) const = default;
    };
    struct UnrecognizedSigned {
        std::string displayName;
        std::string signingIdentifier;
        std::string teamIdentifier;
        std::string path;
        bool operator==(const UnrecognizedSigned&) const = default;
    };
    struct Unverified {
        std::string displayName;
        std::string path;
        bool operator==(const Unverified&) const = default;
    };
    using Launcher = std::variant<Verified, UnrecognizedSigned, Unverified>;

    struct LauncherWarning {
        std::string title;
        std::optional<std::string> detail;
        // What identifies the launcher: its identifiers and path.
        std::string identification;
        bool operator==(const LauncherWarning&) const = default;
    };

    std::string messageText;
    // In order: the first answers to Return and denies, the second allows.
    std::vector<std::string> buttonTitles;
    std::string agentName;
    Launcher launcher;

    std::string denyButtonTitle(const Localizer&) const;
    std::string allowButtonTitle(const Localizer&) const;
    // None for a verified launcher.
    std::optional<LauncherWarning> launcherWarning(const Localizer&) const;

    bool operator==(const AutomationAgentSessionConsentPrompt&) const = default;
};

}
