#include "mcp-tool/kit/KestrovaneToolSchemas.h"

#include "contract/AutomationContractRegistry.h"

#include <map>

namespace kestrovane::mcp::KestrovaneToolSchemas {

namespace {

struct Compiled {
    KestrovaneCompiledSchema input;
    KestrovaneCompiledSchema output;
};

const Compiled* compiled(AutomationMCPToolName named)
{
    // Built from the same definitions AutomationContractRegistry::tool answers with, which live as
    // long as the process.
    static const std::map<AutomationMCPToolName, Compiled> table = [] {
        std::map<AutomationMCPToolName, Compiled> built;
        for (const AutomationMCPToolDefinition& definition : AutomationContractRegistry::tools()) {
            if (AutomationContractRegistry::tool(definition.name) == &definition)
                built.emplace(definition.name, Compiled { KestrovaneCompiledSchema(definition.validationSchema), KestrovaneCompiledSchema(definition.outputSchema) });
        }
        return built;
    }();
    auto found = table.find(named);
    return found == table.end() ? nullptr : &found->second;
}

}

const KestrovaneCompiledSchema* input(AutomationMCPToolName named)
{
    const Compiled* schemas = compiled(named);
    return schemas ? &schemas->input : nullptr;
}

const KestrovaneCompiledSchema* output(AutomationMCPToolName named)
{
    const Compiled* schemas = compiled(named);
    return schemas ? &schemas->output : nullptr;
}

}
