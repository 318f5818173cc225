#pragma once

#include "app/setup/AppInstallLocation.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kestrovane {

// For one run: whether onboarding may start, when the location check runs, whether its result leads
// to the move prompt, when that prompt counts as shown, and how a refused user-started update check
// leads to guidance. It performs nothing: every operation changes the policy and returns the effects
// its owner carries out. A plain value, kept and mutated on the main thread by its owner.
struct AppInstallPromptPolicy {
    struct Classifying {
        Uuid token;
        bool operator==(const Classifying&) const = default;
    };
    struct Presenting {
        Uuid token;
        bool operator==(const Presenting&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // The check is over for this run.
    struct Released {
        bool operator==(const Released&) const = default;
    };
    using Phase = std::variant<Classifying, Presenting, Idle, Released>;

    enum class PromptReason { diskImage, translocation };

    struct ClassifyEffect {
        Uuid token;
        bool operator==(const ClassifyEffect&) const = default;
    };
    struct PresentEffect {
        Uuid token;
        PromptReason reason;
        bool operator==(const PresentEffect&) const = default;
    };
    // Record durably that the prompt was shown.
    struct PersistShownEffect {
        bool operator==(const PersistShownEffect&) const = default;
    };
    // Let the waiting onboarding start.
    struct ResumeOnboardingEffect {
        bool operator==(const ResumeOnboardingEffect&) const = default;
    };
    using Effect = std::variant<ClassifyEffect, PresentEffect, PersistShownEffect, ResumeOnboardingEffect>;

    struct ManualUpdateToken {
        std::uint64_t sequence = 0;
        bool operator==(const ManualUpdateToken&) const = default;
    };

    struct Proceed {
        bool operator==(const Proceed&) const = default;
    };
    struct Deferred {
        std::vector<Effect> effects;
        bool operator==(const Deferred&) const = default;
    };
    using OnboardingRequest = std::variant<Proceed, Deferred>;

    enum class UpdateFailure { runningFromDiskImage, runningTranslocated };

    Phase phase = Idle {};
    bool hasShown = false;
    bool onboardingPending = false;
    std::optional<ManualUpdateToken> activeManualUpdate;
    std::uint64_t nextManualSequence = 0; // the last sequence handed out

    OnboardingRequest requestOnboarding(const Uuid& classificationToken);
    std::vector<Effect> classified(AppInstallLocation::Classification, const Uuid& token);
    // Called just before the prompt goes on screen: it counts as shown whatever the user answers.
    std::vector<Effect> markPresented(const Uuid& token);
    // Nothing while a cycle runs, or once every sequence has been handed out.
    std::optional<ManualUpdateToken> beginManualUpdate();
    std::vector<Effect> finishManualUpdate(const ManualUpdateToken&, std::optional<UpdateFailure>, const Uuid& classificationToken);

    bool operator==(const AppInstallPromptPolicy&) const = default;
};

}
