#include "mcp-tool/kit/KestrovaneHelperSocketLocator.h"

#include "platform/paths/BundleDictionary.h"
#include "platform/paths/Paths.h"

namespace kestrovane::mcp::KestrovaneHelperSocketLocator {

namespace {

std::optional<BundleDictionary::Strings> dictionaryOf(const std::filesystem::path& tree)
{
    try {
        return BundleDictionary::readFile(BundleDictionary::file(tree));
    } catch (const BundleDictionaryError&) {
        return std::nullopt;
    }
}

std::optional<std::string> member(const BundleDictionary::Strings& strings, std::string_view key)
{
    auto found = strings.find(key);
    if (found == strings.end())
        return std::nullopt;
    return found->second;
}

}

std::optional<KestrovaneHelperRuntimeConfiguration> configuration()
{
    auto tool = Paths::runningProgram();
    return tool ? configuration(*tool) : std::nullopt;
}

std::optional<KestrovaneHelperRuntimeConfiguration> configuration(const std::filesystem::path& resolvedTool)
{
    const auto tree = Paths::treeOfProgram(resolvedTool);
    if (!tree)
        return std::nullopt;
    const auto dictionary = dictionaryOf(*tree);
    if (!dictionary)
        return std::nullopt;
    const auto identifier = member(*dictionary, BundleDictionary::identifierKey);
    const auto executable = member(*dictionary, BundleDictionary::executableKey);
    if (!identifier || identifier->empty() || !executable || executable->empty() || executable->find('/') != std::string::npos)
        return std::nullopt;
    const auto bundlePath = Paths::canonicalPath(tree->string());
    const auto serverExecutablePath = Paths::canonicalPath((*tree / "bin" / *executable).string());
    if (!bundlePath || !serverExecutablePath)
        return std::nullopt;
    const bool development = member(*dictionary, distributionChannelKey) == developmentChannel;
    const auto socket = Paths::supportDirectory(development) / (development ? developmentSocketName : productionSocketName);
    return KestrovaneHelperRuntimeConfiguration {
        .socketPath = socket.string(),
        .bundlePath = *bundlePath,
        .serverExecutablePath = *serverExecutablePath,
        .appIdentifier = *identifier,
    };
}

}
