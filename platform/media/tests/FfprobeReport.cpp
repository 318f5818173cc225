#include "platform/media/tests/FfprobeReport.h"

#include "tests/support/ExecArguments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

namespace {

// What the program writes on standard output (or on standard error); nothing when it cannot run or fails.
std::optional<std::string> commandOutput(std::vector<std::string> arguments, int stream = STDOUT_FILENO)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const auto argv = test::execArguments(arguments);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], stream);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

}

namespace {

nlohmann::json reportOf(const std::filesystem::path& path, bool countsFrames)
{
    std::vector<std::string> arguments { "ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format" };
    if (countsFrames)
        arguments.push_back("-count_frames");
    arguments.push_back(path.string());
    const auto output = commandOutput(std::move(arguments));
    return output ? nlohmann::json::parse(*output, nullptr, false) : nlohmann::json();
}

}

nlohmann::json ffprobeReport(const std::filesystem::path& path)
{
    return reportOf(path, false);
}

nlohmann::json ffprobeCountedReport(const std::filesystem::path& path)
{
    return reportOf(path, true);
}

std::string ffprobeWarnings(const std::filesystem::path& path)
{
    // Reading every packet is what makes the demuxer check each one.
    return commandOutput({ "ffprobe", "-v", "warning", "-show_packets", "-o", "/dev/null", path.string() }, STDERR_FILENO).value_or("ffprobe failed");
}

bool decodesToItsEnd(const std::filesystem::path& path)
{
    // -xerror ends the decode with a failure at the first damaged packet or picture, where a plain
    // decode would conceal it and go on.
    return commandOutput({ "ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path.string(), "-f", "null", "-" }, STDERR_FILENO).has_value();
}

namespace {

// The hashes of ffmpeg's framemd5 report, one a frame; empty when ffmpeg failed.
std::vector<std::string> frameHashes(const std::optional<std::string>& output)
{
    std::vector<std::string> hashes;
    if (!output)
        return hashes;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        hashes.push_back(line.substr(line.find_last_of(", ") + 1));
    }
    return hashes;
}

}

std::vector<std::string> videoPacketHashes(const std::filesystem::path& path)
{
    return frameHashes(commandOutput({ "ffmpeg", "-v", "error", "-i", path.string(), "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-" }));
}

std::vector<std::string> decodedPictureHashes(const std::filesystem::path& path)
{
    return frameHashes(commandOutput({ "ffmpeg", "-v", "error", "-i", path.string(), "-map", "0:v:0", "-f", "framemd5", "-" }));
}

bool remuxWithHeaderFirst(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return commandOutput({ "ffmpeg", "-v", "error", "-i", from.string(), "-c", "copy", "-movflags", "+faststart", to.string() }).has_value();
}

std::vector<float> decodedMonoAudio(const std::filesystem::path& path, int audioTrack)
{
    const auto output = commandOutput({ "ffmpeg", "-v", "error", "-i", path.string(), "-map", "0:a:" + std::to_string(audioTrack), "-ac", "1",
        "-ar", "48000", "-f", "f32le", "-" });
    std::vector<float> samples;
    if (!output)
        return samples;
    samples.resize(output->size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), output->data(), samples.size() * sizeof(float));
    return samples;
}

std::optional<double> toneOnset(const std::filesystem::path& path, int audioTrack, double from)
{
    const auto samples = decodedMonoAudio(path, audioTrack);
    for (auto index = static_cast<std::size_t>(std::max(0.0, from) * 48000); index < samples.size(); ++index)
        if (std::fabs(samples[index]) > 0.1f)
            return static_cast<double>(index) / 48000;
    return std::nullopt;
}

}
