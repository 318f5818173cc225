#include "platform/image/PngResolution.h"

#include "platform/image/PngSupport.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace kestrovane {

namespace {

// libpng reports errors by jumping back to the setjmp of the call that is running; nothing with a
// destructor lives between the two.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    png_uint_32 dotsX = 0;
    png_uint_32 dotsY = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    bool stated = false;

    PngReading() = default;
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;
    ~PngReading()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

[[gnu::noinline]] void readSteps(PngReading& reading)
{
    png_init_io(reading.png, reading.file);
    // The chunks before the first picture data, where pHYs must stand.
    png_read_info(reading.png, reading.info);
    reading.stated = png_get_pHYs(reading.png, reading.info, &reading.dotsX, &reading.dotsY, &reading.unit) != 0;
}

bool readHeader(PngReading& reading)
{
    if (setjmp(png_jmpbuf(reading.png)))
        return false;
    readSteps(reading);
    return true;
}

}

std::optional<PngResolution> PngResolution::read(const std::filesystem::path& path)
{
    PngReading reading;
    reading.file = std::fopen(path.c_str(), "rbe");
    if (!reading.file)
        return std::nullopt;
    unsigned char signature[8] {};
    if (std::fread(signature, 1, sizeof signature, reading.file) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0)
        return std::nullopt;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngSupport::ignoreWarning);
    reading.info = reading.png ? png_create_info_struct(reading.png) : nullptr;
    if (!reading.info)
        return std::nullopt;
    png_set_sig_bytes(reading.png, sizeof signature);
    if (!readHeader(reading) || !reading.stated || reading.unit != PNG_RESOLUTION_METER)
        return std::nullopt;
    return PngResolution { reading.dotsX * pngSupport::metresPerInch, reading.dotsY * pngSupport::metresPerInch };
}

}
