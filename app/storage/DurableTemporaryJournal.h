#pragma once

#include <filesystem>

namespace kestrovane {

class FileSystem;

// The journal of in-flight temporary files.
class DurableTemporaryJournal {
public:
    // The canonical spelling of a storage location: "." and ".." removed, and a location under the
    // temporary folder or the home folder expressed through that base's real path, so that two
    // spellings of one place (a symbolic link in the base, redundant components) become one text.
    // Every journal, the recovery lease and the recovery folders form their locations with it.
    static std::filesystem::path normalizeTrustedStorageBase(const std::filesystem::path&);
    // The base with every symbolic link, "." and ".." resolved; the base itself when that fails.
    static std::filesystem::path canonicalTrustedBase(const std::filesystem::path& base);

    // Whether an open descriptor carries an access list beyond its mode bits. Private folders and
    // files of the recovery machinery are refused when it does.
    static bool sweepDescriptorHasExtendedACL(int fd, FileSystem&);
};

}
