#pragma once

#include "app/setup/OperationLockFailure.h"
#include "app/setup/ReplacementPrompt.h"
#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string>

namespace kestrovane::AutomationSetupInstaller {

// Why the setup installer stopped. The cases carry no wording of their own: the settings section words
// each one for the user, and the message here (the payload's text, where there is one) is for logs.
class Failure : public Error {
public:
    enum class Kind {
        // The install plan judged a payload file unsafe.
        unsafeSkillPath,
        // The install plan judged an earlier instruction file unsafe.
        legacySkillConflict,
        // Something else is at the command path.
        commandPathOccupied,
        // Existing files would be replaced; the user must confirm the prompt first.
        needsReplacementConfirmation,
        operationLock,
        // A file-system step failed.
        writeFailed,
        // The payload in the application's resources is missing or does not verify.
        payloadMissing,
        // The application is not at a stable install location.
        appLocationNotStable,
        // A folder failed the owner-only validation, or no command folder is usable.
        noWritableDirectory,
        // The support folder, where the plugin goes, lies outside the home folder (XDG_DATA_HOME set
        // elsewhere); the display path is the support folder's.
        dataFolderOutsideHome,
    };

    static Failure unsafeSkillPath(std::string displayPath);
    static Failure legacySkillConflict(std::string displayPath);
    static Failure commandPathOccupied(std::string displayPath);
    static Failure needsReplacementConfirmation(ReplacementPrompt);
    static Failure operationLock(OperationLockFailure);
    // The text is a fixed one or the system's text for an error number.
    static Failure writeFailed(std::string message);
    static Failure payloadMissing();
    static Failure appLocationNotStable();
    static Failure noWritableDirectory();
    static Failure dataFolderOutsideHome(std::string displayPath);

    Kind kind() const noexcept { return m_kind; }
    // The display path of unsafeSkillPath, legacySkillConflict, commandPathOccupied and
    // dataFolderOutsideHome; empty otherwise.
    const std::string& displayPath() const noexcept;
    // The text of writeFailed; empty otherwise.
    const std::string& writeFailureMessage() const noexcept;
    const std::optional<ReplacementPrompt>& replacementPrompt() const noexcept { return m_replacementPrompt; }
    const std::optional<OperationLockFailure>& operationLockFailure() const noexcept { return m_operationLockFailure; }

    bool hasDescription() const noexcept override { return false; }

    // The same case with equal payloads.
    bool operator==(const Failure&) const;

private:
    Failure(Kind, std::string text = {}, std::optional<ReplacementPrompt> = std::nullopt, std::optional<OperationLockFailure> = std::nullopt);

    Kind m_kind;
    std::string m_text;
    std::optional<ReplacementPrompt> m_replacementPrompt;
    std::optional<OperationLockFailure> m_operationLockFailure;
};

// A state that was observed or confirmed no longer holds. It carries no text: each caller turns it
// into an outcome of its own.
class SetupMutationError : public Error {
public:
    enum class Kind { stateChanged };

    static SetupMutationError stateChanged();

    Kind kind() const noexcept { return m_kind; }
    bool hasDescription() const noexcept override { return false; }
    bool operator==(const SetupMutationError& other) const { return m_kind == other.m_kind; }

private:
    explicit SetupMutationError(Kind);

    Kind m_kind;
};

}

template<>
struct kestrovane::EnumRawValues<kestrovane::AutomationSetupInstaller::Failure::Kind> {
    using Kind = AutomationSetupInstaller::Failure::Kind;
    static constexpr std::string_view typeName = "AutomationSetupInstaller.Failure";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::unsafeSkillPath, "unsafeSkillPath" },
        { Kind::legacySkillConflict, "legacySkillConflict" },
        { Kind::commandPathOccupied, "commandPathOccupied" },
        { Kind::needsReplacementConfirmation, "needsReplacementConfirmation" },
        { Kind::operationLock, "operationLock" },
        { Kind::writeFailed, "writeFailed" },
        { Kind::payloadMissing, "payloadMissing" },
        { Kind::appLocationNotStable, "appLocationNotStable" },
        { Kind::noWritableDirectory, "noWritableDirectory" },
        { Kind::dataFolderOutsideHome, "dataFolderOutsideHome" },
    };
};

template<>
struct kestrovane::EnumRawValues<kestrovane::AutomationSetupInstaller::SetupMutationError::Kind> {
    using Kind = AutomationSetupInstaller::SetupMutationError::Kind;
    static constexpr std::string_view typeName = "AutomationSetupInstaller.SetupMutationError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::stateChanged, "stateChanged" },
    };
};
