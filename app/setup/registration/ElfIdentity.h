#pragma once

#include <cstdint>
#include <optional>

namespace kestrovane {

// What an ELF header says a program is built for: its class (32 or 64 bits), byte order, type and
// machine. Read through an open descriptor, so it describes exactly the file that is held open.
struct ElfIdentity {
    unsigned char fileClass = 0; // ELFCLASS32 or ELFCLASS64
    unsigned char byteOrder = 0; // ELFDATA2LSB or ELFDATA2MSB
    std::uint16_t type = 0; // ET_EXEC, ET_DYN, ...
    std::uint16_t machine = 0; // EM_X86_64, EM_AARCH64, ...

    bool operator==(const ElfIdentity&) const = default;

    // The header at the start of the open file, whatever the descriptor's offset; nothing when the file
    // does not begin with a whole ELF header of a known class, byte order and version (a "#!" script,
    // a short or empty file, anything else).
    static std::optional<ElfIdentity> read(int fd);

    // The class, byte order and machine of this build (its type is ET_EXEC); nothing on a machine other
    // than x86-64 and AArch64, the two the agents ship programs for.
    static std::optional<ElfIdentity> host();

    // Whether the program runs natively here: an executable (ET_EXEC, or ET_DYN as position-independent
    // programs are) of the build's class, byte order and machine.
    bool isNativeExecutable() const;
};

}
