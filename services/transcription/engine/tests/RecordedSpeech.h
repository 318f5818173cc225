#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// Real recorded speech from Debian's pocketsphinx-testdata: 16 kHz, 16-bit, mono, as raw samples or in
// a WAV file. Nothing when the package is not installed.
std::optional<std::vector<float>> recordedSpeech(const std::string& name);
// Where the clip of that name is installed (whether or not it is).
std::filesystem::path recordedSpeechPath(const std::string& name);
// Why recordedSpeech found nothing, for a test that skips.
std::string recordedSpeechMissing(const std::string& name);

// Writes samples as a canonical PCM file and answers its path.
std::filesystem::path writeCanonicalPCM(const std::filesystem::path&, const std::vector<float>& samples);

}
