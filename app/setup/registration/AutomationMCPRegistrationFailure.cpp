#include "app/setup/registration/AutomationMCPRegistration.h"

namespace kestrovane::AutomationMCPRegistration {

namespace {

std::string logMessage(const std::string& path, std::int64_t line, const std::optional<std::int32_t>& exitCode)
{
    if (exitCode)
        return "exit code " + std::to_string(*exitCode);
    if (line != 0)
        return path + ":" + std::to_string(line);
    return path;
}

// The first line of the text that holds more than spaces, trimmed, cut to at most 200 bytes at a
// character's start, and with any control character shown as a space: it is shown to the person as
// what the program said.
std::string firstLine(std::string_view text)
{
    constexpr std::size_t limit = 200;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
            if (line.size() > limit) {
                auto cut = limit;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                    --cut;
                line = line.substr(0, cut);
            }
            std::string shown(line);
            for (auto& character : shown) {
                if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f)
                    character = ' ';
            }
            return shown;
        }
        start = end + 1;
    }
    return {};
}

}

Failure::Failure(Kind kind, std::string path, std::int64_t line, std::optional<std::int32_t> exitCode)
    : Error("AutomationMCPRegistration.Failure." + std::string(rawValue(kind)), logMessage(path, line, exitCode))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_line(line)
    , m_exitCode(exitCode)
{
}

Failure::Failure(Kind kind)
    : Failure(kind, {}, 0, std::nullopt)
{
}

Failure Failure::registrationFailed(std::optional<std::int32_t> exitCode, std::string program, std::string firstOutputLine)
{
    Failure failure(Kind::registrationFailed, std::move(program), 0, exitCode);
    failure.m_firstOutputLine = std::move(firstOutputLine);
    return failure;
}

Failure Failure::ofFailedRun(const CommandResult& result, const std::filesystem::path& program)
{
    if (result.timedOut)
        return Failure(Kind::registrationTimedOut);
    if (result.outputLimitExceeded)
        return Failure(Kind::registrationOutputLimitExceeded);
    auto line = firstLine(result.stderr);
    if (line.empty())
        line = firstLine(result.stdout);
    return registrationFailed(result.exitCode, program.string(), std::move(line));
}

Failure Failure::unsupportedConfigurationMetadata(std::string path)
{
    return Failure(Kind::unsupportedConfigurationMetadata, std::move(path), 0, std::nullopt);
}

Failure Failure::unreadableConfiguration(std::string path, std::int64_t line)
{
    return Failure(Kind::unreadableConfiguration, std::move(path), line, std::nullopt);
}

Failure Failure::configurationIsSymbolicLink(std::string path)
{
    return Failure(Kind::configurationIsSymbolicLink, std::move(path), 0, std::nullopt);
}

Failure Failure::configurationTooLarge(std::string path)
{
    return Failure(Kind::configurationTooLarge, std::move(path), 0, std::nullopt);
}

Failure Failure::configurationNotReadable(std::string path)
{
    return Failure(Kind::configurationNotReadable, std::move(path), 0, std::nullopt);
}

Failure Failure::rollbackIncomplete(std::string recoveryPath)
{
    return Failure(Kind::rollbackIncomplete, std::move(recoveryPath), 0, std::nullopt);
}

Failure Failure::cleanupIncomplete(std::string path)
{
    return Failure(Kind::cleanupIncomplete, std::move(path), 0, std::nullopt);
}

bool Failure::operator==(const Failure& other) const
{
    return m_kind == other.m_kind && m_path == other.m_path && m_line == other.m_line && m_exitCode == other.m_exitCode
        && m_firstOutputLine == other.m_firstOutputLine;
}

}
