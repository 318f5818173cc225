#include "app/setup/AutomationSetupInstallerFailure.h"

namespace kestrovane::AutomationSetupInstaller {

namespace {

const std::string noText;

std::string errorCode(std::string_view type, std::string_view caseName)
{
    return "AutomationSetupInstaller." + std::string(type) + "." + std::string(caseName);
}

bool carriesDisplayPath(Failure::Kind kind)
{
    return kind == Failure::Kind::unsafeSkillPath || kind == Failure::Kind::legacySkillConflict
        || kind == Failure::Kind::commandPathOccupied || kind == Failure::Kind::dataFolderOutsideHome;
}

}

Failure::Failure(Kind kind, std::string text, std::optional<ReplacementPrompt> replacementPrompt,
    std::optional<OperationLockFailure> operationLockFailure)
    : Error(errorCode("Failure", rawValue(kind)), operationLockFailure ? operationLockFailure->what() : text)
    , m_kind(kind)
    , m_text(std::move(text))
    , m_replacementPrompt(std::move(replacementPrompt))
    , m_operationLockFailure(std::move(operationLockFailure))
{
}

Failure Failure::unsafeSkillPath(std::string displayPath)
{
    return Failure(Kind::unsafeSkillPath, std::move(displayPath));
}

Failure Failure::legacySkillConflict(std::string displayPath)
{
    return Failure(Kind::legacySkillConflict, std::move(displayPath));
}

Failure Failure::commandPathOccupied(std::string displayPath)
{
    return Failure(Kind::commandPathOccupied, std::move(displayPath));
}

Failure Failure::needsReplacementConfirmation(ReplacementPrompt prompt)
{
    return Failure(Kind::needsReplacementConfirmation, {}, std::move(prompt));
}

Failure Failure::operationLock(OperationLockFailure failure)
{
    return Failure(Kind::operationLock, {}, std::nullopt, std::move(failure));
}

Failure Failure::writeFailed(std::string message)
{
    return Failure(Kind::writeFailed, std::move(message));
}

Failure Failure::payloadMissing()
{
    return Failure(Kind::payloadMissing);
}

Failure Failure::appLocationNotStable()
{
    return Failure(Kind::appLocationNotStable);
}

Failure Failure::noWritableDirectory()
{
    return Failure(Kind::noWritableDirectory);
}

Failure Failure::dataFolderOutsideHome(std::string displayPath)
{
    return Failure(Kind::dataFolderOutsideHome, std::move(displayPath));
}

const std::string& Failure::displayPath() const noexcept
{
    return carriesDisplayPath(m_kind) ? m_text : noText;
}

const std::string& Failure::writeFailureMessage() const noexcept
{
    return m_kind == Kind::writeFailed ? m_text : noText;
}

bool Failure::operator==(const Failure& other) const
{
    return m_kind == other.m_kind && m_text == other.m_text && m_replacementPrompt == other.m_replacementPrompt
        && m_operationLockFailure == other.m_operationLockFailure;
}

SetupMutationError::SetupMutationError(Kind kind)
    : Error(errorCode("SetupMutationError", rawValue(kind)), {})
    , m_kind(kind)
{
}

SetupMutationError SetupMutationError::stateChanged()
{
    return SetupMutationError(Kind::stateChanged);
}

}
