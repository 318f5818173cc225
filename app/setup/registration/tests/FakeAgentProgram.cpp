// A stand-in for an agent's program, copied to where the agent's installer puts it. Its environment is
// cleaned before it runs, so it takes its orders from the file beside its copy, named as the copy with
// ".behaviour" added, one per line:
// - "record FOLDER": writes into FOLDER "arguments" (one per line), "home" ($HOME), "directory" (the
//   working folder) and "configuration" (the bytes of $HOME/.codex/config.toml, when there is one);
// - "rewrite": saves $HOME/.codex/config.toml again, the same bytes under a new file;
// - "touch": gives $HOME/.codex/config.toml a new modification time, the bytes unchanged;
// - "loosen": lets its group into $HOME (0750);
// - "flood": writes to its output without end;
// - "say TEXT": writes the rest of the line and a line feed to its error output;
// - "exit CODE": ends with that code (0 without the line), after the orders above.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
    return static_cast<bool>(stream.flush());
}

std::string ownPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string configurationPath()
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.codex/config.toml";
}

bool record(const std::string& folder, int argc, char** argv)
{
    std::string arguments;
    for (int index = 1; index < argc; ++index)
        arguments += std::string(argv[index]) + "\n";
    char directory[PATH_MAX];
    const char* home = std::getenv("HOME");
    bool written = writeAll(folder + "/arguments", arguments) && writeAll(folder + "/home", home ? home : "")
        && writeAll(folder + "/directory", ::getcwd(directory, sizeof directory) ? directory : "");
    struct stat status {};
    if (::stat(configurationPath().c_str(), &status) == 0)
        written = written && writeAll(folder + "/configuration", readAll(configurationPath()));
    return written;
}

bool rewrite()
{
    const auto path = configurationPath();
    const auto staged = path + ".rewritten";
    return writeAll(staged, readAll(path)) && ::chmod(staged.c_str(), 0600) == 0 && std::rename(staged.c_str(), path.c_str()) == 0;
}

bool touch()
{
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1'000'000'000, 0 } };
    return ::utimensat(AT_FDCWD, configurationPath().c_str(), times, 0) == 0;
}

[[noreturn]] void flood()
{
    static const std::string chunk(65536, 'x');
    for (;;) {
        if (::write(1, chunk.data(), chunk.size()) <= 0)
            std::_Exit(70);
    }
}

}

int main(int argc, char** argv)
{
    std::istringstream orders(readAll(ownPath() + ".behaviour"));
    int code = 0;
    for (std::string word; orders >> word;) {
        if (word == "record") {
            std::string folder;
            orders >> folder;
            if (!record(folder, argc, argv))
                return 71;
        } else if (word == "rewrite") {
            if (!rewrite())
                return 72;
        } else if (word == "touch") {
            if (!touch())
                return 73;
        } else if (word == "loosen") {
            const char* home = std::getenv("HOME");
            if (!home || ::chmod(home, 0750) != 0)
                return 74;
        } else if (word == "flood") {
            flood();
        } else if (word == "say") {
            std::string text;
            std::getline(orders, text);
            text = text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' ')) + "\n";
            if (::write(2, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                return 75;
        } else if (word == "exit") {
            orders >> code;
        }
    }
    return code;
}
