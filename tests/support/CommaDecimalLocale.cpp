#include "tests/support/CommaDecimalLocale.h"

#include "tests/support/ChildProcess.h"

#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace kestrovane::test {

namespace {

constexpr const char* installedLocale = "de_DE.UTF-8";
constexpr const char* ownLocale = "kestrovane_comma";

bool decimalPointIsComma()
{
    const std::lconv* conventions = std::localeconv();
    return conventions && std::strcmp(conventions->decimal_point, ",") == 0;
}

// localedef, quietly: it warns about every category the definition leaves out, and its exit status says
// only that warnings were given, so the result is judged by whether the locale then loads.
void runLocaledef(const std::string& definition, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "localedef";
    std::string force = "-c";
    std::string input = "-i";
    std::string charmapOption = "-f";
    std::string charmap = "ANSI_X3.4-1968";
    std::string definitionPath = definition;
    std::string outputPath = output;
    char* arguments[] = { program.data(), force.data(), input.data(), definitionPath.data(), charmapOption.data(), charmap.data(),
        outputPath.data(), nullptr };
    pid_t child = -1;
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0)
        waitForChild(child);
    posix_spawn_file_actions_destroy(&actions);
}

}

CommaDecimalLocale::CommaDecimalLocale()
{
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
        m_previous = current;
    if (std::setlocale(LC_NUMERIC, installedLocale) && decimalPointIsComma()) {
        m_active = true;
        return;
    }
    m_active = compileOwnLocale();
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    std::setlocale(LC_NUMERIC, m_previous.empty() ? "C" : m_previous.c_str());
}

bool CommaDecimalLocale::compileOwnLocale()
{
    m_folder = std::make_unique<TemporaryDirectory>();
    const auto definition = m_folder->write("comma.def",
        "LC_NUMERIC\n"
        "decimal_point \"<U002C>\"\n"
        "thousands_sep \"<U002E>\"\n"
        "grouping 3;3\n"
        "END LC_NUMERIC\n");
    runLocaledef(definition.string(), (m_folder->path() / ownLocale).string());
    // glibc looks for locales in LOCPATH, read at every switch.
    m_environment.set("LOCPATH", m_folder->path().string());
    return std::setlocale(LC_NUMERIC, ownLocale) && decimalPointIsComma();
}

}
