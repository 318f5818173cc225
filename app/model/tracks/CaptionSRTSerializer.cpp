#include "app/model/tracks/CaptionSRTSerializer.h"

#include "app/model/tracks/CaptionOutputError.h"
#include "app/model/tracks/CaptionRenderTrack.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrovane {

namespace {

bool isNewlineScalar(UChar32 scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// The white space trimmed from each line: the tab and the space separators (newlines are split off first).
bool isLineWhiteSpace(char32_t scalar)
{
    return scalar == 0x09 || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start);
    text = std::move(result);
}

std::string plainText(const std::string& raw)
{
    std::string text = raw;
    replaceAll(text, "\r\n", "\n");
    replaceAll(text, "\r", "\n");

    // Drop control characters other than tab and line feed, and cut into lines at every newline.
    std::vector<std::string> lines(1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        int32_t start = offset;
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar >= 0 && u_charType(scalar) == U_CONTROL_CHAR && scalar != 0x09 && scalar != 0x0A)
            continue;
        if (isNewlineScalar(scalar)) {
            lines.emplace_back();
            continue;
        }
        lines.back().append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    }
    std::string cleaned;
    for (const auto& line : lines) {
        auto trimmed = trimmedScalars(line, isLineWhiteSpace);
        if (trimmed.empty())
            continue;
        if (!cleaned.empty())
            cleaned += '\n';
        cleaned += trimmed;
    }
    replaceAll(cleaned, "&", "&amp;");
    replaceAll(cleaned, "<", "&lt;");
    replaceAll(cleaned, ">", "&gt;");
    return cleaned;
}

std::string timestamp(long long milliseconds)
{
    long long hours = milliseconds / 3600000;
    long long minutes = milliseconds / 60000 - hours * 60;
    long long seconds = milliseconds / 1000 - (milliseconds / 60000) * 60;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", hours, minutes, seconds, milliseconds % 1000);
    return text;
}

bool writable(const TranscriptTimeRange& range)
{
    double start = range.start();
    double end = range.end();
    return std::isfinite(start) && start >= 0 && std::isfinite(end) && end > start && end < CaptionSRTSerializer::timeLimit;
}

}

CaptionSRTDocument CaptionSRTSerializer::serialize(const std::vector<TranscriptCaptionCue>& cues)
{
    CaptionRenderTrack ordered(cues, std::nullopt, CaptionAppearance {});
    // Every time is checked before any text is produced, so a bad cue fails the whole file.
    for (const auto& cue : ordered.cues()) {
        if (!writable(cue.displayRange))
            throw CaptionOutputError(CaptionOutputError::Kind::invalidTime);
    }
    CaptionSRTDocument document;
    for (const auto& cue : ordered.cues()) {
        std::string text = plainText(cue.text);
        if (text.empty())
            continue;
        auto startMs = std::llround(cue.displayRange.start() * 1000);
        auto endMs = std::max(std::llround(cue.displayRange.end() * 1000), startMs + 1);
        if (document.cueCount > 0)
            document.text += "\n\n";
        document.text += std::to_string(document.cueCount + 1) + "\n" + timestamp(startMs) + " --> " + timestamp(endMs) + "\n" + text;
        ++document.cueCount;
        if (cue.splitBasis == TranscriptCaptionCue::SplitBasis::estimated)
            ++document.estimatedCueCount;
    }
    if (document.cueCount > 0)
        document.text += "\n";
    return document;
}

}
