#include "services/ocr/service/OCRFragments.h"

#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrovane {

namespace {

constexpr std::u32string_view narrowCharacters = U"ilI|!.,'`:;";
constexpr std::u32string_view wideCharacters = U"mwMW@#%&";

bool sameBox(const Rect& first, const Rect& second)
{
    auto near = [](double a, double b) { return std::abs(a - b) <= OCRFragments::runTolerance; };
    return near(first.minX(), second.minX()) && near(first.minY(), second.minY()) && near(std::abs(first.width), std::abs(second.width))
        && near(std::abs(first.height), std::abs(second.height));
}

}

std::string OCRFragments::normalizedLine(std::string_view text)
{
    std::string result;
    std::size_t start = 0;
    std::size_t offset = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) {
            if (!result.empty())
                result += ' ';
            result.append(text.substr(start, end - start));
        }
    };
    while (offset < text.size()) {
        const std::size_t length = std::max<std::size_t>(1, UnicodeScalars::sequenceLength(text.substr(offset)));
        const auto scalar = firstUnicodeScalar(text.substr(offset, length));
        if (scalar && isWhiteSpaceScalar(*scalar)) {
            flush(offset);
            start = offset + length;
        }
        offset += length;
    }
    flush(text.size());
    return result;
}

bool OCRFragments::isWhitespace(std::string_view text)
{
    return !text.empty() && allScalars(text, isWhiteSpaceScalar);
}

double OCRFragments::widthWeight(std::string_view text)
{
    const auto scalar = firstUnicodeScalar(text);
    if (!scalar)
        return 1.0;
    if (isIdeographicScalar(*scalar) || isEmojiPresentationScalar(*scalar))
        return 1.15;
    if (narrowCharacters.find(*scalar) != std::u32string_view::npos)
        return 0.45;
    if (wideCharacters.find(*scalar) != std::u32string_view::npos)
        return 1.35;
    if (isDecimalDigitScalar(*scalar))
        return 0.85;
    return 1.0;
}

std::size_t OCRFragments::repeatedBoundingBoxRunEnd(std::size_t start, const std::vector<CandidateFragment>& candidates, const Rect& box)
{
    std::size_t end = start + 1;
    while (end < candidates.size()) {
        const auto& candidate = candidates[end];
        if (isWhitespace(candidate.text) || !candidate.boundingBox || !sameBox(*candidate.boundingBox, box))
            break;
        ++end;
    }
    return end;
}

std::vector<Rect> OCRFragments::splitBoundingBox(const Rect& box, const std::vector<std::string>& texts)
{
    std::vector<Rect> slices;
    if (texts.empty())
        return slices;
    std::vector<double> weights;
    weights.reserve(texts.size());
    for (const auto& text : texts)
        weights.push_back(widthWeight(text));
    double total = 0;
    for (double weight : weights)
        total += weight;
    if (!(total > smallestTotalWeight))
        total = smallestTotalWeight;
    const double width = std::abs(box.width);
    double x = box.minX();
    slices.reserve(texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const double right = index + 1 == texts.size() ? box.maxX() : x + width * weights[index] / total;
        slices.push_back(Rect { x, box.minY(), std::max(0.0, right - x), std::abs(box.height) });
        x = right;
    }
    return slices;
}

std::optional<Rect> OCRFragments::estimatedWhitespaceBoundingBox(std::ptrdiff_t index, const std::vector<CandidateFragment>& candidates)
{
    const auto count = static_cast<std::ptrdiff_t>(candidates.size());
    if (index < 0 || index >= count)
        return std::nullopt;
    std::optional<Rect> previous;
    for (std::ptrdiff_t before = index - 1; before >= 0 && !previous; --before)
        previous = candidates[static_cast<std::size_t>(before)].boundingBox;
    std::optional<Rect> next;
    for (std::ptrdiff_t after = index + 1; after < count && !next; ++after)
        next = candidates[static_cast<std::size_t>(after)].boundingBox;
    if (!previous || !next)
        return std::nullopt;
    const double x0 = std::min(previous->maxX(), next->minX());
    const double x1 = std::max(previous->maxX(), next->minX());
    const double y0 = std::min(previous->minY(), next->minY());
    const double y1 = std::max(previous->maxY(), next->maxY());
    const double narrower = std::min(std::abs(previous->width), std::abs(next->width));
    const double width = std::min(1.0, std::max(x1 - x0, std::max(smallestWhitespaceWidth, whitespaceWidthFactor * narrower)));
    const double height = std::min(1.0, std::max(y1 - y0, std::max(std::abs(previous->height), std::abs(next->height))));
    return Rect { std::min(std::max(x0, 0.0), 1.0 - width), std::min(std::max(y0, 0.0), 1.0 - height), width, height };
}

std::vector<OCRRecognizedFragmentPayload> OCRFragments::refinedRecognizedFragments(const std::vector<CandidateFragment>& candidates)
{
    std::vector<OCRRecognizedFragmentPayload> fragments;
    fragments.reserve(candidates.size());
    std::size_t index = 0;
    while (index < candidates.size()) {
        const auto& candidate = candidates[index];
        if (isWhitespace(candidate.text)) {
            if (auto box = estimatedWhitespaceBoundingBox(static_cast<std::ptrdiff_t>(index), candidates))
                fragments.emplace_back(candidate.text, *box);
            ++index;
            continue;
        }
        if (!candidate.boundingBox) {
            ++index;
            continue;
        }
        const std::size_t end = repeatedBoundingBoxRunEnd(index, candidates, *candidate.boundingBox);
        if (end - index < 2) {
            fragments.emplace_back(candidate.text, *candidate.boundingBox);
            ++index;
            continue;
        }
        std::vector<std::string> texts;
        for (std::size_t member = index; member < end; ++member)
            texts.push_back(candidates[member].text);
        const auto slices = splitBoundingBox(*candidate.boundingBox, texts);
        for (std::size_t member = 0; member < texts.size(); ++member)
            fragments.emplace_back(texts[member], slices[member]);
        index = end;
    }
    return fragments;
}

}
