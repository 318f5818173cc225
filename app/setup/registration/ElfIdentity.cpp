#include "app/setup/registration/ElfIdentity.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <unistd.h>

namespace kestrovane {

namespace {

std::uint16_t halfWord(const unsigned char* bytes, unsigned char byteOrder)
{
    return byteOrder == ELFDATA2LSB ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t word(const unsigned char* bytes, unsigned char byteOrder)
{
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        const int at = byteOrder == ELFDATA2LSB ? 3 - index : index;
        value = value << 8 | bytes[at];
    }
    return value;
}

}

std::optional<ElfIdentity> ElfIdentity::read(int fd)
{
    unsigned char header[sizeof(Elf64_Ehdr)] {};
    ssize_t count;
    do
        count = ::pread(fd, header, sizeof header, 0);
    while (count < 0 && errno == EINTR);
    if (count < EI_NIDENT || std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_VERSION] != EV_CURRENT)
        return std::nullopt;
    const unsigned char fileClass = header[EI_CLASS];
    const unsigned char byteOrder = header[EI_DATA];
    const std::size_t headerSize = fileClass == ELFCLASS64 ? sizeof(Elf64_Ehdr) : fileClass == ELFCLASS32 ? sizeof(Elf32_Ehdr) : 0;
    if (headerSize == 0 || static_cast<std::size_t>(count) < headerSize || (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB))
        return std::nullopt;
    // e_type, e_machine and e_version follow the identification bytes in both classes.
    if (word(header + EI_NIDENT + 4, byteOrder) != EV_CURRENT)
        return std::nullopt;
    return ElfIdentity { .fileClass = fileClass, .byteOrder = byteOrder, .type = halfWord(header + EI_NIDENT, byteOrder),
        .machine = halfWord(header + EI_NIDENT + 2, byteOrder) };
}

std::optional<ElfIdentity> ElfIdentity::host()
{
#if defined(__x86_64__)
    constexpr std::optional<std::uint16_t> machine = EM_X86_64;
#elif defined(__aarch64__)
    constexpr std::optional<std::uint16_t> machine = EM_AARCH64;
#else
    constexpr std::optional<std::uint16_t> machine;
#endif
    if (!machine)
        return std::nullopt;
    return ElfIdentity { .fileClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32,
        .byteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB, .type = ET_EXEC, .machine = *machine };
}

bool ElfIdentity::isNativeExecutable() const
{
    auto native = host();
    return native && fileClass == native->fileClass && byteOrder == native->byteOrder && machine == native->machine
        && (type == ET_EXEC || type == ET_DYN);
}

}
