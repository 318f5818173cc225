#pragma once

#include "contract/AutomationFilePath.h"
#include "mcp-tool/kit/KestrovaneToolRequest.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcp {

// Turns one MCP tool call into the one wire request that serves it, refusing with a
// KestrovaneBridgeError everything that can be refused without the application: unknown tools, arguments
// outside the tool's validation schema or holding U+0000, unknown actions, bad capture targets and
// export settings, paths too long once normalised, control characters in screened texts, identifiers
// that are not UUIDs and requests beyond the 4096-byte line. Its only side effect is calling the
// identifier generator, so one mapper serves any number of calls at once.
class KestrovaneToolRequestMapper {
public:
    using Fields = AutomationJSONValue::Object;
    // Called once for every mutation, from whichever thread maps it.
    using OperationIDGenerator = std::function<Uuid()>;

    KestrovaneToolRequestMapper(std::string currentDirectory, std::string homeDirectory,
        OperationIDGenerator operationIDGenerator = &Uuid::random);

    // The process's working directory and the home that "~" stands for everywhere else in the system.
    static KestrovaneToolRequestMapper forCurrentProcess();

    KestrovaneToolRequest map(std::string_view toolName, const Fields& arguments) const;

private:
    // Most of the mapper's own refusals stand behind the contract's schemas, which refuse the same
    // arguments first; tests reach them past the schema check through this.
    friend struct KestrovaneToolRequestMapperTesting;

    KestrovaneToolRequest mapTool(AutomationMCPToolName, const Fields& arguments) const;
    KestrovaneToolRequest mapStatus(const Fields& arguments) const;
    KestrovaneToolRequest mapAction(AutomationMCPToolName, const Fields& arguments) const;
    KestrovaneToolRequest mapExportConfiguration(const Fields& arguments) const;
    KestrovaneToolRequest mapCaptionEdit(const Fields& arguments) const;
    KestrovaneToolRequest make(AutomationMCPToolName, AutomationWireCommand, Fields) const;

    static void flattenCaptureTarget(const AutomationJSONValue& target, Fields& fields);
    static void mergeSettings(const AutomationJSONValue& settings, bool requireChange, Fields& fields);

    // Argument readers; key names the argument in their messages.
    static const AutomationJSONValue& required(std::string_view key, const Fields&);
    static const std::string& requiredString(std::string_view key, const Fields&);
    static std::optional<std::string> optionalString(std::string_view key, const Fields&);
    static std::optional<std::string> optionalPath(std::string_view key, const Fields&);
    static std::string requiredPath(std::string_view key, const Fields&);

    // "path" of fields, read with requiredPath or optionalPath, replaced by its normalised form.
    void replacePath(Fields&, bool isRequired, AutomationFilePathPurpose) const;
    std::string normalizedPath(std::string_view path, AutomationFilePathPurpose) const;
    static void requireNoControlCharacters(std::string_view text, std::string_view field);

    static void validateControlCharacters(const KestrovaneToolRequest&);
    static void validateBindings(const KestrovaneToolRequest&);
    static void validateWireSize(const KestrovaneToolRequest&);
    static void validateUUID(std::string_view key, const Fields& payload);

    std::string m_currentDirectory;
    std::string m_homeDirectory;
    OperationIDGenerator m_operationIDGenerator;
};

}
