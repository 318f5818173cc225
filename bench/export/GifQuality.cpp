#include "bench/export/GifQuality.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace kestrovane::bench {

namespace {

// The number after `name:` in a line of a statistics file; none when it is missing. "inf" (a frame
// identical to its source) reads as infinity.
std::optional<double> field(const std::string& line, const std::string& name)
{
    const auto at = line.find(name + ":");
    if (at == std::string::npos)
        return std::nullopt;
    const std::string value = line.substr(at + name.size() + 1, line.find(' ', at) - at - name.size() - 1);
    if (value.rfind("inf", 0) == 0)
        return std::numeric_limits<double>::infinity();
    return std::strtod(value.c_str(), nullptr);
}

std::vector<double> column(const std::filesystem::path& statistics, const std::string& name)
{
    std::vector<double> values;
    std::ifstream file(statistics);
    for (std::string line; std::getline(file, line);) {
        if (const auto value = field(line, name))
            values.push_back(*value);
    }
    return values;
}

}

std::string GifQuality::pictureOnScreenAtEachFrame(int rate)
{
    // The fps filter rounding up takes for output frame n the last picture whose time is not after
    // n / rate; the pictures are taken a millisecond earlier first, as a stored time lies up to half a
    // unit of its time base (1/16000 s in QuickTime Animation, a millisecond in many recorders' files)
    // after the time it was meant for.
    return "setpts=PTS-0.001/TB,fps=" + std::to_string(rate) + ":round=up";
}

std::optional<GifQuality> GifQuality::measure(const std::filesystem::path& gif, const std::filesystem::path& source, int height, int rate,
    const std::filesystem::path& folder)
{
    const auto ssimFile = folder / (gif.stem().string() + "-ssim.txt");
    const auto psnrFile = folder / (gif.stem().string() + "-psnr.txt");
    // Both streams numbered frame by frame on one time base, so that the filters pair frame n with frame n.
    const std::string frames = "settb=1/" + std::to_string(rate) + ",setpts=N";
    const std::string graph = "[1:v]" + pictureOnScreenAtEachFrame(rate) + ",scale=-2:" + std::to_string(height) + ":flags=lanczos,format=gbrp," + frames
        + ",split[r1][r2];[0:v]format=gbrp," + frames + ",split[g1][g2];[g1][r1]ssim=shortest=1:stats_file='" + ssimFile.string()
        + "';[g2][r2]psnr=shortest=1:stats_file='" + psnrFile.string() + "'";
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + gif.string() + "' -i '" + source.string() + "' -lavfi \"" + graph + "\" -f null -";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    const auto ssim = column(ssimFile, "All");
    const auto squaredErrors = column(psnrFile, "mse_avg");
    const auto psnr = column(psnrFile, "psnr_avg");
    if (ssim.empty() || squaredErrors.empty() || psnr.empty())
        return std::nullopt;
    GifQuality quality;
    quality.frames = static_cast<int>(ssim.size());
    for (const double value : ssim)
        quality.meanSsim += value / static_cast<double>(ssim.size());
    quality.worstSsim = *std::min_element(ssim.begin(), ssim.end());
    double meanSquaredError = 0;
    for (const double value : squaredErrors)
        meanSquaredError += value / static_cast<double>(squaredErrors.size());
    quality.psnr = meanSquaredError > 0 ? 10 * std::log10(255.0 * 255.0 / meanSquaredError) : std::numeric_limits<double>::infinity();
    quality.worstPsnr = *std::min_element(psnr.begin(), psnr.end());
    return quality;
}

}
