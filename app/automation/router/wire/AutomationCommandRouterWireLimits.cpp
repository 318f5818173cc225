#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "contract/AutomationWireLimits.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

namespace Limits = AutomationWireLimits;

bool isOneOf(AutomationWireCommand command, std::initializer_list<AutomationWireCommand> commands)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

const std::string* stringMember(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> trimmedNonEmpty(const std::string& text)
{
    const auto trimmed = trimmedWhitespaceAndNewlines(text);
    return trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
}

// The path as its command reads it: captions.export keeps its raw text, the others trim it.
std::optional<std::string> commandPath(AutomationWireCommand command, const nlohmann::json& object)
{
    using enum AutomationWireCommand;
    if (command == captionsExport)
        return captionExportRawPath(object);
    if (!isOneOf(command, { projectOpen, projectSave, exportStart }))
        return std::nullopt;
    const auto* path = stringMember(object, "path");
    return path ? trimmedNonEmpty(*path) : std::nullopt;
}

// Text that is not UTF-8 counts as too long: it can be no valid value of a bounded field.
bool exceeds(std::string_view text, std::size_t limit)
{
    const auto count = UnicodeScalars::count(text);
    return !count || *count > limit;
}

std::string lengthMessage(std::string_view prefix, std::size_t limit)
{
    return std::string(prefix) + std::to_string(limit) + "-character limit";
}

// The control and length checks of one string field.
std::optional<std::string> fieldFailure(const nlohmann::json& object, std::string_view key, std::string_view field, std::size_t limit,
    bool trimsForLength = false)
{
    const auto* value = stringMember(object, key);
    if (!value)
        return std::nullopt;
    if (auto control = controlCharacterFailure(*value, field))
        return control;
    const auto measured = trimsForLength ? trimmedWhitespaceAndNewlines(*value) : std::string_view(*value);
    if (exceeds(measured, limit))
        return lengthMessage(std::string(field) + " exceeds the ", limit);
    return std::nullopt;
}

std::optional<std::string> pathFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    using enum AutomationWireCommand;
    if (const auto* path = stringMember(object, "path")) {
        if (auto control = controlCharacterFailure(*path, "path"))
            return control;
    }
    const auto path = commandPath(command, object);
    if (!path)
        return std::nullopt;
    if (exceeds(*path, Limits::maximumFilePathUnicodeScalars))
        return lengthMessage("path exceeds the ", Limits::maximumFilePathUnicodeScalars);
    if (exceeds(normalizedRecoveryPath(*path, command), Limits::maximumFilePathUnicodeScalars))
        return lengthMessage("normalized path exceeds the ", Limits::maximumFilePathUnicodeScalars);
    return std::nullopt;
}

}

std::optional<std::string> controlCharacterFailure(std::string_view value, std::string_view field)
{
    for (const auto byte : value) {
        const auto scalar = static_cast<unsigned char>(byte);
        // Every scalar below U+0020 and U+007F is one byte in UTF-8, and no longer sequence holds one.
        if (scalar < 0x20 || scalar == 0x7F) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X", scalar);
            return std::string(field) + " must not contain control characters; found U+" + digits;
        }
    }
    return std::nullopt;
}

std::optional<std::string> wireLimitFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    using enum AutomationWireCommand;
    if (isOneOf(command, { projectOpen, projectSave, exportStart, captionsExport })) {
        if (auto failure = pathFailure(command, object))
            return failure;
    }
    if (command == editCaptions) {
        if (const auto* text = stringMember(object, "text"); text && anyScalar(*text, isControlScalar))
            return "caption text must not contain control characters";
    }
    if (isOneOf(command, { editAnnotate, editVideoAnnotate, editCaptions })) {
        if (auto failure = fieldFailure(object, "text", "annotation text", Limits::maximumAnnotationTextUnicodeScalars))
            return failure;
    }
    if (command == recordMark) {
        if (auto failure = fieldFailure(object, "label", "marker label", Limits::maximumMarkerLabelUnicodeScalars, true))
            return failure;
    }
    if (isOneOf(command, { editStyle, editBorder })) {
        if (auto failure = fieldFailure(object, "preset", "preset", Limits::maximumStyleIdentifierUnicodeScalars))
            return failure;
    }
    if (isOneOf(command, { editBackground, editAnnotate })) {
        if (auto failure = fieldFailure(object, "color", "color", Limits::maximumColorUnicodeScalars))
            return failure;
    }
    return std::nullopt;
}

AutomationOperationLedger::RecoveryIdentity recoveryIdentity(AutomationWireCommand command, const nlohmann::json& object)
{
    using enum AutomationWireCommand;
    const auto canonicalID = [&](std::string_view key) -> std::optional<std::string> {
        const auto text = identifier(object, key);
        const auto id = text ? Uuid::fromString(*text) : std::nullopt;
        return id ? std::optional(id->string()) : std::nullopt;
    };
    AutomationOperationLedger::RecoveryIdentity identity { canonicalID("projectId"), canonicalID("jobId"), std::nullopt };
    if (const auto path = commandPath(command, object))
        identity.path = normalizedRecoveryPath(*path, command);
    return identity;
}

std::string normalizedRecoveryPath(std::string_view path, AutomationWireCommand command)
{
    using enum AutomationWireCommand;
    const auto purpose = command == projectOpen ? AutomationFilePathPurpose::existingInput
        : command == projectSave                ? AutomationFilePathPurpose::projectSave
                                                : AutomationFilePathPurpose::general;
    return automationNormalizedPath(path, purpose);
}

std::optional<std::string> captionExportRawPath(const nlohmann::json& object)
{
    const auto* path = member(object, "path");
    if (!path || !path->is_string() || trimmedWhitespaceAndNewlines(path->get_ref<const std::string&>()).empty())
        return std::nullopt;
    return path->get<std::string>();
}

}
