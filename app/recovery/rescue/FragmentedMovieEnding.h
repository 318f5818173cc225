#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrovane {

// Where a fragmented movie cut short ends in whole fragments. A recording stopped by a full disk or a
// killed process may end in a fragment whose index is written but whose samples are not all there:
// players then take the movie for longer than it is and fail where its data runs out. A movie is made
// of top-level boxes (ftyp, moov, then moof and mdat pairs); only the boxes up to the last complete
// pair, and the complete boxes right after it, are whole.
namespace FragmentedMovieEnding {

// The byte count of the movie's whole part; none when it is not a fragmented movie with at least one
// complete fragment (a plain movie, a header alone, or bytes that are no movie), which is then left
// as it is. Throws PosixError when the file cannot be read.
std::optional<std::uint64_t> wholeLength(const std::filesystem::path&);

// Cuts the movie after its last whole fragment and flushes it; whether anything was cut. A movie that
// ends whole, or is not one wholeLength measures, is left untouched. Throws PosixError (O_NOFOLLOW: a
// link is refused) when it cannot be opened, read, cut or flushed.
bool endAtLastWholeFragment(const std::filesystem::path&);

}

}
