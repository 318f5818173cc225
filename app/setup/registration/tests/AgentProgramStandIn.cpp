// A stand-in for an agent's program: with the argument "undumpable" it makes itself non-dumpable, as
// release builds of Codex do; then it says "ready" on its output and stays until its input closes.
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "undumpable") == 0 && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return 1;
    if (::write(1, "ready\n", 6) != 6)
        return 1;
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    return 0;
}
