#include "app/model/captions/TranscriptDocument.h"

#include "app/model/captions/CaptionOperationError.h"
#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/text/TextBreaks.h"
#include "platform/text/UnicodeScalarProperties.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using OperationKind = CaptionOperationError::Kind;

// Lengths may fall short of a minimum by less than a nanosecond.
bool lastsAtLeast(double length, double minimum)
{
    return length + 1e-9 >= minimum;
}

// Runs a step built on the lower layers; any failure of theirs becomes the one case the edit reports.
template<typename Body>
auto reportingFailuresAs(OperationKind kind, Body&& body)
{
    try {
        return body();
    } catch (const TranscriptError&) {
        throw CaptionOperationError(kind);
    }
}

}

std::size_t TranscriptDocument::captionIndex(const Uuid& id) const
{
    auto found = std::find_if(m_captions.begin(), m_captions.end(), [&](const TranscriptCaption& caption) { return caption.id == id; });
    if (found == m_captions.end())
        throw CaptionOperationError(OperationKind::unknownCaption);
    return static_cast<std::size_t>(found - m_captions.begin());
}

Uuid TranscriptDocument::splitCaption(const Uuid& id, CaptionTextOffset offset, std::optional<double> audioTime, const Uuid& secondID)
{
    std::size_t index = captionIndex(id);
    const TranscriptCaption& caption = m_captions[index];
    auto boundaries = graphemeBoundaries(caption.text);
    auto count = static_cast<std::int64_t>(boundaries.size() - 1);
    std::int64_t cut = offset.graphemeOffset;
    if (cut < 1 || cut > count - 1)
        throw CaptionOperationError(OperationKind::invalidTextOffset);
    std::size_t cutByte = boundaries[static_cast<std::size_t>(cut)];
    std::string firstText = caption.text.substr(0, cutByte);
    std::string secondText = caption.text.substr(cutByte);
    if (isBlankText(firstText) || isBlankText(secondText))
        throw CaptionOperationError(OperationKind::blankText);

    double start = caption.audioRange.start();
    double end = caption.audioRange.end();
    double time = 0;
    if (audioTime) {
        time = *audioTime;
        if (!std::isfinite(time) || !(start < time && time < end))
            throw CaptionOperationError(OperationKind::invalidTime);
        if (!lastsAtLeast(time - start, minimumSplitPartDuration) || !lastsAtLeast(end - time, minimumSplitPartDuration))
            throw CaptionOperationError(OperationKind::captionTooShort);
    } else {
        time = (static_cast<double>(cut) * (end - start)) / static_cast<double>(count) + start;
    }

    std::optional<std::vector<TranscriptWord>> firstWords;
    std::optional<std::vector<TranscriptWord>> secondWords;
    if (caption.words) {
        if (auto wordIndex = CaptionTextRules::wordBoundary(*caption.words, cut)) {
            const auto& words = *caption.words;
            firstWords.emplace(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(*wordIndex));
            secondWords.emplace(words.begin() + static_cast<std::ptrdiff_t>(*wordIndex), words.end());
            double gapStart = words[*wordIndex - 1].audioRange.end();
            time = (words[*wordIndex].audioRange.start() - gapStart) * 0.5 + gapStart;
        }
    }
    if (!std::isfinite(time) || !lastsAtLeast(time - start, minimumSplitPartDuration) || !lastsAtLeast(end - time, minimumSplitPartDuration))
        throw CaptionOperationError(OperationKind::captionTooShort);

    reportingFailuresAs(OperationKind::invalidCaption, [&] {
        TranscriptCaption first { caption.id, TranscriptTimeRange(start, time), std::move(firstText), std::move(firstWords) };
        TranscriptCaption second { secondID, TranscriptTimeRange(time, end), std::move(secondText), std::move(secondWords) };
        first.validate();
        second.validate();
        auto captions = m_captions;
        captions[index] = std::move(first);
        captions.insert(captions.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(second));
        replaceCaptions(std::move(captions));
    });
    return secondID;
}

Uuid TranscriptDocument::mergeCaptionWithNext(const Uuid& id)
{
    std::size_t index = captionIndex(id);
    if (index + 1 >= m_captions.size())
        throw CaptionOperationError(OperationKind::noNextCaption);
    const TranscriptCaption& first = m_captions[index];
    const TranscriptCaption& second = m_captions[index + 1];
    std::string separator = CaptionTextRules::captionJoinSeparator(first.text, second.text);
    std::string text = first.text + separator + second.text;
    if (isBlankText(text))
        throw CaptionOperationError(OperationKind::blankText);

    reportingFailuresAs(OperationKind::cannotMerge, [&] {
        std::optional<std::vector<TranscriptWord>> words;
        if (first.words && second.words) {
            words = *first.words;
            for (std::size_t wordIndex = 0; wordIndex < second.words->size(); ++wordIndex) {
                const TranscriptWord& word = (*second.words)[wordIndex];
                if (wordIndex == 0 && !separator.empty())
                    words->push_back(TranscriptWord::make(separator + word.text, word.audioRange));
                else
                    words->push_back(word);
            }
        }
        double start = std::min(first.audioRange.start(), second.audioRange.start());
        double end = std::max(first.audioRange.end(), second.audioRange.end());
        TranscriptCaption merged { first.id, TranscriptTimeRange(start, end), std::move(text), std::move(words) };
        merged.validate();
        auto captions = m_captions;
        captions[index] = std::move(merged);
        captions.erase(captions.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        replaceCaptions(std::move(captions));
    });
    return id;
}

std::optional<Uuid> TranscriptDocument::deleteCaption(const Uuid& id)
{
    std::size_t index = captionIndex(id);
    reportingFailuresAs(OperationKind::invalidCaption, [&] {
        auto captions = m_captions;
        captions.erase(captions.begin() + static_cast<std::ptrdiff_t>(index));
        replaceCaptions(std::move(captions));
    });
    if (m_captions.empty())
        return std::nullopt;
    return m_captions[std::min(index, m_captions.size() - 1)].id;
}

Uuid TranscriptDocument::addCaption(std::string text, const TranscriptTimeRange& audioRange, const Uuid& id)
{
    if (isBlankText(text))
        throw CaptionOperationError(OperationKind::blankText);
    if (!lastsAtLeast(audioRange.duration(), minimumAddedCaptionDuration))
        throw CaptionOperationError(OperationKind::captionTooShort);
    if (text.size() > TranscriptText::maximumTextBytes)
        throw CaptionOperationError(OperationKind::invalidCaption);
    auto position = std::find_if(m_captions.begin(), m_captions.end(),
        [&](const TranscriptCaption& caption) { return caption.audioRange.start() > audioRange.start(); });
    reportingFailuresAs(OperationKind::invalidCaption, [&] {
        auto captions = m_captions;
        captions.insert(captions.begin() + (position - m_captions.begin()), TranscriptCaption { id, audioRange, std::move(text), std::nullopt });
        replaceCaptions(std::move(captions));
    });
    return id;
}

}
