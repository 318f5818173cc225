#include "platform/desktop/LoginItem.h"

#include "platform/desktop/DesktopKeyFile.h"
#include "platform/fs/DurableWrite.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr const char* entryGroup = "Desktop Entry";

// The key file stores "\" as "\\" inside values.
std::string keyFileValue(std::string_view value)
{
    std::string escaped;
    for (char character : value) {
        if (character == '\\')
            escaped += "\\\\";
        else if (character == '\n')
            escaped += "\\n";
        else if (character == '\r')
            escaped += "\\r";
        else if (character == '\t')
            escaped += "\\t";
        else
            escaped += character;
    }
    return escaped;
}

}

LoginItemError LoginItemError::foreignEntry(const std::filesystem::path& path)
{
    return LoginItemError("LoginItemError.foreignEntry", "The file " + path.string() + " was not made by Kestrovane, so it was left as it is.");
}

LoginItemError LoginItemError::writeFailed(const std::filesystem::path& path, const std::string& reason)
{
    return LoginItemError("LoginItemError.writeFailed", "The autostart entry " + path.string() + " couldn’t be changed: " + reason);
}

LoginItem::Configuration LoginItem::standard()
{
    // The configuration folder is "$XDG_CONFIG_HOME/Kestrovane"; autostart entries sit beside it.
    return {
        .autostartFolder = Paths::configDirectory().parent_path() / "autostart",
        .applicationID = "kestrovane",
        .program = Paths::runningProgram().value_or(Paths::programPath("kestrovane")),
        .name = "Kestrovane",
    };
}

LoginItem::LoginItem(Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

std::filesystem::path LoginItem::entryPath() const
{
    return m_configuration.autostartFolder / (m_configuration.applicationID + ".desktop");
}

std::string LoginItem::quotedExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char character : argument) {
        if (character == '"' || character == '`' || character == '$' || character == '\\')
            quoted += '\\';
        if (character == '%')
            quoted += '%';
        quoted += character;
    }
    quoted += '"';
    return quoted;
}

std::string LoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name="
        + keyFileValue(m_configuration.name) + "\nExec=" + keyFileValue(quotedExecArgument(m_configuration.program.string()))
        + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n" + std::string(markerKey) + "=true\n";
}

LoginItem::Ownership LoginItem::ownership() const
{
    struct stat status {};
    if (::lstat(entryPath().c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Ownership::absent : Ownership::foreign;
    if (!S_ISREG(status.st_mode))
        return Ownership::foreign;
    const auto file = DesktopKeyFile::readFile(entryPath().string());
    if (!file || file->value(entryGroup, std::string(markerKey)) != "true")
        return Ownership::foreign;
    return Ownership::ours;
}

bool LoginItem::isEnabled() const
{
    if (ownership() != Ownership::ours)
        return false;
    const auto file = DesktopKeyFile::readFile(entryPath().string());
    return file && file->value(entryGroup, "Hidden") != "true";
}

void LoginItem::registerItem() const
{
    if (ownership() == Ownership::foreign)
        throw LoginItemError::foreignEntry(entryPath());
    try {
        writeFileDurably(entryPath(), entryText(), 0644, MissingFolders::createPrivate);
    } catch (const Error& error) {
        throw LoginItemError::writeFailed(entryPath(), error.message());
    }
}

void LoginItem::unregisterItem() const
{
    switch (ownership()) {
    case Ownership::absent:
        return;
    case Ownership::foreign:
        throw LoginItemError::foreignEntry(entryPath());
    case Ownership::ours:
        break;
    }
    if (::unlink(entryPath().c_str()) != 0 && errno != ENOENT)
        throw LoginItemError::writeFailed(entryPath(), std::strerror(errno));
}

}
