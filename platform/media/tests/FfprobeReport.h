#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// ffprobe's JSON report of a file's streams and format: the independent reading of what a writer
// wrote. Empty when ffprobe cannot read the file.
nlohmann::json ffprobeReport(const std::filesystem::path&);
// The same, with each stream's frames counted by decoding them all (its "nb_read_frames").
nlohmann::json ffprobeCountedReport(const std::filesystem::path&);

// What ffprobe complains of while it reads the whole file at warning level: empty for a clean file.
std::string ffprobeWarnings(const std::filesystem::path&);

// Whether ffmpeg decodes every stream of the file to its end with errors fatal (-xerror).
bool decodesToItsEnd(const std::filesystem::path&);

// The MD5 of each packet of the file's first video track, in order, as ffmpeg's framemd5 of a stream
// copy reports them. Empty when ffmpeg cannot read the file.
std::vector<std::string> videoPacketHashes(const std::filesystem::path&);
// The MD5 of each picture of the file's first video track as ffmpeg decodes it, in order.
std::vector<std::string> decodedPictureHashes(const std::filesystem::path&);

// A stream copy of the movie by ffmpeg with its header before the media, as a movie cut short
// while it was copied keeps it. False when ffmpeg fails.
bool remuxWithHeaderFirst(const std::filesystem::path& from, const std::filesystem::path& to);

// The audio track decoded by ffmpeg, mixed to mono at 48 kHz. Empty when ffmpeg cannot read it.
std::vector<float> decodedMonoAudio(const std::filesystem::path&, int audioTrack);
// Where the audio track first gets loud (a sample above a tenth of full scale), in seconds from its
// start, looking from `from` on; none when it stays quiet.
std::optional<double> toneOnset(const std::filesystem::path&, int audioTrack = 0, double from = 0);

}
