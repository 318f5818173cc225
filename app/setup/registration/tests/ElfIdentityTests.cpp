#include "app/setup/registration/ElfIdentity.h"
#include "platform/fs/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrovane::elfIdentityTests {
namespace {

namespace fs = std::filesystem;

std::string header(const fs::path& program)
{
    std::string bytes = test::readFile(program);
    return bytes.substr(0, sizeof(Elf64_Ehdr));
}

std::optional<ElfIdentity> identityOf(const fs::path& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Read from the start whatever the offset.
    ::lseek(file.get(), 3, SEEK_SET);
    return file ? ElfIdentity::read(file.get()) : std::nullopt;
}

TEST(ElfIdentity, TellsANativeExecutableFromEverythingElse)
{
    test::TemporaryDirectory folder;
    const auto native = header("/proc/self/exe");
    auto patched = [&](std::size_t offset, unsigned char value) {
        std::string bytes = native;
        bytes[offset] = static_cast<char>(value);
        return bytes;
    };
    // The same header written big-endian: only its byte order tells it apart.
    auto bigEndian = [&] {
        std::string bytes = patched(EI_DATA, ELFDATA2MSB);
        std::swap(bytes[EI_NIDENT], bytes[EI_NIDENT + 1]);
        std::swap(bytes[EI_NIDENT + 2], bytes[EI_NIDENT + 3]);
        std::swap(bytes[EI_NIDENT + 4], bytes[EI_NIDENT + 7]);
        std::swap(bytes[EI_NIDENT + 5], bytes[EI_NIDENT + 6]);
        return bytes;
    };
    auto withType = [&](std::uint16_t type) {
        std::string bytes = native;
        std::memcpy(bytes.data() + EI_NIDENT, &type, sizeof type);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool identified;
        bool native;
    };
    const std::vector<Case> cases {
        { "this test program", native, true, true },
        { "a position-dependent executable", withType(ET_EXEC), true, true },
        { "a relocatable object", withType(ET_REL), true, false },
        { "a core file", withType(ET_CORE), true, false },
        { "another machine", patched(EI_NIDENT + 2, EM_ARM), true, false },
        { "another class", patched(EI_CLASS, ELFCLASS32), true, false },
        { "another byte order", bigEndian(), true, false },
        { "a byte order that does not fit its fields", patched(EI_DATA, ELFDATA2MSB), false, false },
        { "an unknown class", patched(EI_CLASS, 7), false, false },
        { "an unknown version", patched(EI_VERSION, 2), false, false },
        { "a bad magic number", patched(1, 'X'), false, false },
        { "a cut header", native.substr(0, 40), false, false },
        { "a script", "#!/bin/sh\nexec sleep 30\n", false, false },
        { "an empty file", "", false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = folder.write(testCase.name, testCase.bytes);
        auto identity = identityOf(path);
        EXPECT_EQ(identity.has_value(), testCase.identified);
        EXPECT_EQ(identity && identity->isNativeExecutable(), testCase.native);
    }
    auto host = ElfIdentity::host();
    ASSERT_TRUE(host);
    auto self = identityOf("/proc/self/exe");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->machine, host->machine);
    EXPECT_EQ(self->fileClass, ELFCLASS64);
}

}
}
