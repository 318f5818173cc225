#include "app/automation/ledgers/AutomationOperationLedger.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "app/model/coding/HashCombine.h"
#include "contract/AutomationWireLimits.h"
#include "platform/text/UnicodeScalars.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::size_t scopeHash(const AutomationOperationLedger::Scope& scope)
{
    std::size_t seed = scope.index();
    if (const auto* agent = std::get_if<AutomationOperationLedger::AuthenticatedAgent>(&scope))
        hashCombine(seed, std::hash<AutomationAgentConsentIdentity> {}(agent->identity));
    else if (const auto* isolated = std::get_if<AutomationOperationLedger::Isolated>(&scope))
        hashCombine(seed, std::hash<Uuid> {}(isolated->id));
    return seed;
}

std::optional<bool> terminalResultSucceeded(const nlohmann::json& response)
{
    if (!response.is_object())
        return std::nullopt;
    const auto ok = response.find("ok");
    if (ok == response.end() || !ok->is_boolean())
        return std::nullopt;
    return ok->get<bool>();
}

// The reply keys a command's path is recovered from, with the purpose it is normalized for.
struct ResponsePathSource {
    std::vector<const char*> keys;
    AutomationFilePathPurpose purpose = AutomationFilePathPurpose::general;
};

std::optional<ResponsePathSource> responsePathSource(AutomationWireCommand command)
{
    switch (command) {
    case AutomationWireCommand::projectOpen:
        return ResponsePathSource { { "path" }, AutomationFilePathPurpose::existingInput };
    case AutomationWireCommand::projectSave:
        return ResponsePathSource { { "savedPath", "destinationPath" }, AutomationFilePathPurpose::projectSave };
    case AutomationWireCommand::exportStart:
    case AutomationWireCommand::captionsExport:
        return ResponsePathSource { { "path" }, AutomationFilePathPurpose::general };
    default:
        return std::nullopt;
    }
}

const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    static const nlohmann::json absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

}

std::size_t AutomationOperationLedger::EntryKeyHash::operator()(const EntryKey& key) const noexcept
{
    std::size_t seed = scopeHash(key.scope);
    hashCombine(seed, std::hash<Uuid> {}(key.operationID));
    return seed;
}

AutomationOperationLedger::AutomationOperationLedger(std::size_t resultByteLimit, std::size_t singleResultByteLimit, std::size_t entryLimit)
    : m_resultByteLimit(resultByteLimit)
    , m_singleResultByteLimit(singleResultByteLimit)
    , m_entryLimit(entryLimit)
{
}

AutomationOperationLedger& AutomationOperationLedger::shared()
{
    static AutomationOperationLedger ledger(defaultResultByteLimit, defaultSingleResultByteLimit, defaultEntryLimit);
    return ledger;
}

std::optional<Sha256Digest> AutomationOperationLedger::digest(const nlohmann::json& request)
{
    if (!request.is_object())
        return std::nullopt;
    auto canonical = request;
    canonical.erase("operationId");
    std::string text;
    try {
        // nlohmann's object keeps its keys in byte order and never escapes "/"; the strict handler
        // refuses text that is not UTF-8 instead of writing it.
        text = canonical.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (text.size() > AutomationWireLimits::maximumRequestBytes)
        return std::nullopt;
    return Sha256::hash(std::string_view(text));
}

AutomationOperationLedger::ClaimOutcome AutomationOperationLedger::claim(const Scope& scope, const Uuid& operationID, const Sha256Digest& digest,
    AutomationWireCommand command, const RecoveryIdentity& recoveryIdentity)
{
    EntryKey key { scope, operationID };
    const auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        const Entry& entry = found->second;
        if (entry.digest != digest)
            return Conflict { entry.command };
        if (const auto* terminal = std::get_if<Terminal>(&entry.state))
            return Replay { terminal->response };
        if (const auto* unavailable = std::get_if<ResultUnavailable>(&entry.state))
            return ResultUnknown { entry.command, unavailable->resultSucceeded, entry.recoveryIdentity };
        return StillInFlight { entry.command };
    }
    if (m_entries.size() >= m_entryLimit)
        return CapacityReached {};
    m_entries.emplace(std::move(key), Entry { digest, std::string(rawValue(command)), recoveryIdentity, InFlight {} });
    return Claimed {};
}

void AutomationOperationLedger::abandon(const Scope& scope, const Uuid& operationID, const Sha256Digest& digest)
{
    const auto found = m_entries.find(EntryKey { scope, operationID });
    if (found != m_entries.end() && found->second.digest == digest && std::holds_alternative<InFlight>(found->second.state))
        m_entries.erase(found);
}

void AutomationOperationLedger::complete(const Scope& scope, const Uuid& operationID, const Sha256Digest& digest, const std::string& response)
{
    EntryKey key { scope, operationID };
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second.digest != digest || !std::holds_alternative<InFlight>(found->second.state))
        return;
    const auto parsed = nlohmann::json::parse(response, nullptr, false);
    Entry& entry = found->second;
    entry.recoveryIdentity = enrichedRecoveryIdentity(std::move(entry.recoveryIdentity), entry.command, parsed);
    const auto succeeded = terminalResultSucceeded(parsed);
    const std::size_t count = response.size();
    if (count > m_singleResultByteLimit) {
        entry.state = ResultUnavailable { succeeded };
        return;
    }
    makeResultRoom(count);
    // Making room never touches this entry: it is still in flight, so it is not in the order yet.
    entry.state = Terminal { response, count, succeeded };
    m_terminalOrder.push_back(std::move(key));
    m_retainedResultBytes += count;
}

void AutomationOperationLedger::makeResultRoom(std::size_t byteCount)
{
    while (byteCount + m_retainedResultBytes > m_resultByteLimit && m_terminalOrderHead < m_terminalOrder.size()) {
        const auto found = m_entries.find(m_terminalOrder[m_terminalOrderHead]);
        ++m_terminalOrderHead;
        if (found == m_entries.end())
            continue;
        if (const auto* terminal = std::get_if<Terminal>(&found->second.state)) {
            m_retainedResultBytes -= terminal->byteCount;
            found->second.state = ResultUnavailable { terminal->resultSucceeded };
        }
    }
}

AutomationOperationLedger::Status AutomationOperationLedger::status(const Scope& scope, const Uuid& operationID) const
{
    const auto found = m_entries.find(EntryKey { scope, operationID });
    if (found == m_entries.end())
        return Unseen {};
    const Entry& entry = found->second;
    if (const auto* terminal = std::get_if<Terminal>(&entry.state))
        return StatusTerminal { entry.command, terminal->response };
    if (const auto* unavailable = std::get_if<ResultUnavailable>(&entry.state))
        return StatusResultUnavailable { entry.command, unavailable->resultSucceeded };
    return StatusInFlight { entry.command };
}

std::optional<AutomationOperationLedger::RecoveryIdentity> AutomationOperationLedger::recoveryIdentity(const Scope& scope, const Uuid& operationID) const
{
    const auto found = m_entries.find(EntryKey { scope, operationID });
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.recoveryIdentity;
}

AutomationOperationLedger::RecoveryIdentity AutomationOperationLedger::enrichedRecoveryIdentity(RecoveryIdentity identity,
    const std::string& commandName, const nlohmann::json& response)
{
    const auto command = enumFromRawValue<AutomationWireCommand>(commandName);
    if (!command || !response.is_object())
        return identity;
    const auto commandMetadata = metadata(*command);
    if (!identity.projectID
        && (commandMetadata.projectBinding != AutomationProjectBinding::none || commandMetadata.projectOutputBinding != AutomationProjectOutputBinding::none))
        identity.projectID = canonicalUUIDString(member(response, "projectId"));
    if (!identity.jobID && commandMetadata.jobBinding != AutomationJobBinding::none)
        identity.jobID = canonicalUUIDString(member(response, "jobId"));
    if (!identity.path) {
        if (const auto source = responsePathSource(*command)) {
            for (const char* key : source->keys) {
                identity.path = canonicalResponsePath(member(response, key), source->purpose);
                if (identity.path)
                    break;
            }
        }
    }
    return identity;
}

std::optional<std::string> AutomationOperationLedger::canonicalUUIDString(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto parsed = Uuid::fromString(value.get_ref<const std::string&>());
    if (!parsed)
        return std::nullopt;
    return parsed->string();
}

std::optional<std::string> AutomationOperationLedger::canonicalResponsePath(const nlohmann::json& value, AutomationFilePathPurpose purpose)
{
    if (!value.is_string())
        return std::nullopt;
    const auto& path = value.get_ref<const std::string&>();
    const auto scalars = UnicodeScalars::count(path);
    if (path.empty() || !scalars || *scalars > AutomationWireLimits::maximumFilePathUnicodeScalars || path.find('\0') != std::string::npos
        || path.front() != '/')
        return std::nullopt;
    if (automationNormalizedPath(path, purpose) != path)
        return std::nullopt;
    return path;
}

}
