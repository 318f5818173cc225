#pragma once

#include "app/model/recording/CursorKind.h"
#include "app/model/recording/CursorVideoTiming.h"
#include "app/model/recording/HostTimeCursorSample.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The input sidecar: a JSON Lines file beside a recorded movie that holds, in the host clock, the
// pointer samples, the keystrokes and the frame timing of the movie's segments, so that the cursor and
// keystroke tracks can be rebuilt whenever the movie is opened again. One compact JSON object per line,
// each line ended by a line feed; the key "t" tells the kind of line.
namespace kestrovane::RecordingInputSidecar {

inline constexpr std::string_view filenameSuffix = ".input.jsonl";
inline constexpr std::int64_t formatVersion = 1;
// A reader looks at no more lines than this; whatever follows is ignored.
inline constexpr std::size_t maximumLineCount = 8'000'000;

inline constexpr std::string_view headerKind = "header";
inline constexpr std::string_view cursorKind = "c";
inline constexpr std::string_view keystrokeKind = "k";
inline constexpr std::string_view segmentKind = "seg";

// A key press, timed by the host clock until it is mapped onto the video's time line.
struct Keystroke {
    double hostTimeSeconds = 0;
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string keyLabel;

    bool operator==(const Keystroke&) const = default;
};

// What the recorder knew of the cursor recording when the segment started.
struct Header {
    double sampleRate = 0;
    double recordingWidth = 0;
    double recordingHeight = 0;
    double motionReferenceWidth = 0;
    double motionReferenceHeight = 0;
    std::optional<double> referenceDisplayHeight;
    bool isWindowCapture = false;
    bool preservesAlpha = false;
    // Pixels per point of the captured content.
    double pixelScale = 0;
    double windowCornerRadius = 0;

    bool operator==(const Header&) const = default;
};

// One line of any kind; every field but the kind may be absent. Host times are seconds of the
// host clock; x and y are fractions of the tracked rectangle.
struct Line {
    std::string t;
    std::optional<std::int64_t> v;
    std::optional<Header> header;
    std::optional<double> h;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<bool> p;
    std::optional<CursorKind> kind;
    std::optional<std::uint32_t> code;
    std::optional<std::uint32_t> mod;
    std::optional<std::string> label;
    std::optional<double> first;
    std::optional<double> last;
    std::optional<double> duration;
    // As read: every inner array of numbers, whatever its length.
    std::optional<std::vector<std::vector<double>>> frames;

    bool operator==(const Line&) const = default;
};

// What the recorder hands to the writer.
using Record = std::variant<HostTimeCursorSample, Keystroke, CursorVideoSegmentTiming>;

// What a reader gives back, each list in file order.
struct Contents {
    std::optional<Header> header;
    std::vector<HostTimeCursorSample> cursorSamples;
    std::vector<Keystroke> keystrokes;
    std::vector<CursorVideoSegmentTiming> segments;

    bool operator==(const Contents&) const = default;
};

// Reads a sidecar's bytes line by line: a line that is not an object of the right shape is skipped,
// never fatal. Nothing when a header line announces a newer format, wherever it stands.
std::optional<Contents> decode(std::string_view bytes);

Line line(const Record&);
// The first line of every file the recorder writes.
Line headerLine(const Header&);
// The compact JSON text of the line ended by a line feed, or nothing when it cannot be written as
// JSON (a number that is not finite, text that is not UTF-8).
std::optional<std::string> encode(const Line&);
// The lines of the records in order; a record that cannot be written is left out.
std::string encode(const std::vector<Record>&);

// Whether the file is itself a sidecar; a sidecar has no sidecar of its own.
bool isSidecar(const std::filesystem::path&);
// Beside the movie: its name without the last extension, followed by ".input.jsonl".
std::filesystem::path sidecarURL(const std::filesystem::path& movieURL);
// Each file followed by its sidecar when one exists; sidecars themselves pass alone.
std::vector<std::filesystem::path> addingSidecars(const std::vector<std::filesystem::path>& urls);

}
