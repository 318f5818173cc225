#include "app/setup/registration/ElfIdentity.h"
#include "fuzz/FuzzCheck.h"

#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace kestrovane;

namespace {

std::uint16_t halfWordAt(const std::uint8_t* bytes, std::size_t at, unsigned char byteOrder)
{
    return byteOrder == ELFDATA2LSB ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8) : static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}

// The ELF header of a program another party put in place (an agent's program, the tool beside it), read
// to tell whether it runs natively here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("elf-identity", MFD_CLOEXEC);
    fuzz::require(fd >= 0, "a memory file can be made");
    for (std::size_t written = 0; written < size;) {
        const ssize_t count = ::write(fd, data + written, size - written);
        fuzz::require(count > 0, "the bytes can be written");
        written += static_cast<std::size_t>(count);
    }
    const auto identity = ElfIdentity::read(fd);
    // The header is read at the start of the file, wherever the descriptor stands.
    ::lseek(fd, static_cast<off_t>(size / 2), SEEK_SET);
    fuzz::require(ElfIdentity::read(fd) == identity, "the answer does not depend on the descriptor's offset");
    ::close(fd);
    if (!identity)
        return 0;
    fuzz::require(size >= EI_NIDENT && std::memcmp(data, ELFMAG, SELFMAG) == 0, "an identity is read only from an ELF file");
    fuzz::require(identity->fileClass == data[EI_CLASS] && identity->byteOrder == data[EI_DATA], "the class and byte order are the file's");
    const std::size_t headerSize = identity->fileClass == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    fuzz::require(identity->fileClass == ELFCLASS64 || identity->fileClass == ELFCLASS32, "the class is one of the two");
    fuzz::require(identity->byteOrder == ELFDATA2LSB || identity->byteOrder == ELFDATA2MSB, "the byte order is one of the two");
    fuzz::require(size >= headerSize, "only a whole header is read");
    fuzz::require(identity->type == halfWordAt(data, EI_NIDENT, identity->byteOrder), "the type is the header's");
    fuzz::require(identity->machine == halfWordAt(data, EI_NIDENT + 2, identity->byteOrder), "the machine is the header's");
    if (identity->isNativeExecutable()) {
        const auto host = ElfIdentity::host();
        fuzz::require(host && host->fileClass == identity->fileClass && host->byteOrder == identity->byteOrder && host->machine == identity->machine,
            "a native program is of this build's class, byte order and machine");
        fuzz::require(identity->type == ET_EXEC || identity->type == ET_DYN, "a native program is an executable");
    }
    return 0;
}
