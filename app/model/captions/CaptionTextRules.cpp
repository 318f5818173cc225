#include "app/model/captions/CaptionTextRules.h"

#include "platform/text/TextBreaks.h"
#include "platform/text/UnicodeScalarProperties.h"

#include <unordered_map>

namespace kestrovane {

namespace {

bool isCJKScalar(char32_t scalar)
{
    struct Block {
        char32_t first;
        char32_t last;
    };
    static constexpr Block blocks[] = {
        { 0x2E80, 0xA4CF }, { 0xAC00, 0xD7AF }, { 0xF900, 0xFAFF }, { 0xFF01, 0xFF60 }, { 0x20000, 0x323AF },
    };
    for (const auto& block : blocks) {
        if (scalar >= block.first && scalar <= block.last)
            return true;
    }
    return false;
}

bool startsWithWhiteSpace(std::string_view cluster)
{
    auto scalar = firstUnicodeScalar(cluster);
    return scalar && isWhiteSpaceScalar(*scalar);
}

std::string_view firstCluster(std::string_view text)
{
    auto boundaries = graphemeBoundaries(text);
    return text.substr(0, boundaries.size() > 1 ? boundaries[1] : text.size());
}

std::string_view lastCluster(std::string_view text)
{
    auto boundaries = graphemeBoundaries(text);
    std::size_t start = boundaries.size() > 1 ? boundaries[boundaries.size() - 2] : 0;
    return text.substr(start);
}

}

bool CaptionTextRules::isCJK(std::string_view cluster)
{
    return anyScalar(cluster, isCJKScalar);
}

std::string CaptionTextRules::captionJoinSeparator(std::string_view first, std::string_view second)
{
    if (first.empty() || second.empty())
        return {};
    auto end = lastCluster(first);
    auto start = firstCluster(second);
    if (startsWithWhiteSpace(end) || startsWithWhiteSpace(start) || isCJK(end) || isCJK(start))
        return {};
    return " ";
}

std::optional<std::size_t> CaptionTextRules::wordBoundary(const std::vector<TranscriptWord>& words, std::int64_t graphemeOffset)
{
    if (words.size() < 2)
        return std::nullopt;
    std::string joined;
    for (const auto& word : words)
        joined += word.text;
    // The number of characters before each cluster boundary, by the UTF-16 length of the text before it.
    auto boundaries = graphemeBoundaries(joined);
    std::unordered_map<std::size_t, std::int64_t> clustersBefore;
    clustersBefore.reserve(boundaries.size());
    std::size_t utf16Before = 0;
    for (std::size_t index = 0; index < boundaries.size(); ++index) {
        if (index > 0)
            utf16Before += utf16Length(std::string_view(joined).substr(boundaries[index - 1], boundaries[index] - boundaries[index - 1]));
        clustersBefore.emplace(utf16Before, static_cast<std::int64_t>(index));
    }
    std::size_t wordsLength = 0;
    for (std::size_t index = 1; index < words.size(); ++index) {
        wordsLength += utf16Length(words[index - 1].text);
        auto found = clustersBefore.find(wordsLength);
        if (found != clustersBefore.end() && found->second == graphemeOffset)
            return index;
    }
    return std::nullopt;
}

}
