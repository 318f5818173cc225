#include "app/model/captions/TranscriptDocument.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace {

bool sameAsSegment(const TranscriptCaption& caption, const TranscriptSegment& segment)
{
    return caption.id == segment.id && caption.audioRange == segment.audioRange && TranscriptText::equal(caption.text, segment.text);
}

const TranscriptSegment* segmentWithID(const TranscriptRecognition& recognition, const Uuid& id)
{
    const auto& segments = recognition.segments();
    auto found = std::find_if(segments.begin(), segments.end(), [&](const TranscriptSegment& segment) { return segment.id == id; });
    return found == segments.end() ? nullptr : &*found;
}

}

TranscriptDocument::TranscriptDocument(TranscriptRecognitionCandidate candidate)
    : m_recognition(candidate.recognition())
    , m_captions(candidate.captions())
{
}

TranscriptDocument::TranscriptDocument(TranscriptRecognition recognition, std::vector<TranscriptCaption> captions)
    : m_recognition(std::move(recognition))
    , m_captions(std::move(captions))
{
}

const TranscriptCaption& TranscriptDocument::caption(const Uuid& id) const
{
    auto found = std::find_if(m_captions.begin(), m_captions.end(), [&](const TranscriptCaption& caption) { return caption.id == id; });
    if (found == m_captions.end())
        throw TranscriptError(TranscriptError::Kind::unknownSegment);
    return *found;
}

void TranscriptDocument::validate(const std::vector<TranscriptCaption>& captions, const TranscriptRecognition& recognition)
{
    TranscriptCaption::validate(captions, recognition.audioMap());
    std::size_t storedBytes = 0;
    if (auto edits = deriveLegacyEdits(captions, recognition)) {
        for (const auto& edit : *edits)
            storedBytes += edit.text ? edit.text->size() : 0;
    } else {
        for (const auto& caption : captions)
            storedBytes += caption.text.size();
    }
    if (storedBytes > TranscriptText::maximumStoredTextBytes)
        throw TranscriptError(TranscriptError::Kind::invalidRecognition);
}

std::optional<std::vector<TranscriptEdit>> TranscriptDocument::deriveLegacyEdits(const std::vector<TranscriptCaption>& captions, const TranscriptRecognition& recognition)
{
    const auto& segments = recognition.segments();
    if (captions.size() != segments.size())
        return std::nullopt;
    std::vector<TranscriptEdit> edits;
    for (std::size_t index = 0; index < captions.size(); ++index) {
        const auto& caption = captions[index];
        const auto& segment = segments[index];
        if (caption.id != segment.id || caption.hasWords())
            return std::nullopt;
        bool textChanged = !TranscriptText::equal(caption.text, segment.text);
        bool rangeChanged = caption.audioRange != segment.audioRange;
        if (!textChanged && !rangeChanged)
            continue;
        TranscriptEdit edit { caption.id, std::nullopt, std::nullopt };
        if (textChanged)
            edit.text = caption.text;
        if (rangeChanged)
            edit.audioRange = caption.audioRange;
        edits.push_back(std::move(edit));
    }
    return edits;
}

std::optional<std::vector<TranscriptEdit>> TranscriptDocument::legacyEdits() const
{
    auto derived = deriveLegacyEdits(m_captions, m_recognition);
    if (!derived)
        return std::nullopt;
    std::unordered_map<Uuid, std::size_t> positions;
    positions.reserve(derived->size());
    for (std::size_t index = 0; index < derived->size(); ++index)
        positions.emplace((*derived)[index].segmentID, index);
    std::vector<TranscriptEdit> ordered;
    ordered.reserve(derived->size());
    std::vector<bool> taken(derived->size(), false);
    for (const Uuid& id : m_legacyEditOrder) {
        auto found = positions.find(id);
        if (found == positions.end() || taken[found->second])
            continue;
        taken[found->second] = true;
        ordered.push_back((*derived)[found->second]);
    }
    for (std::size_t index = 0; index < derived->size(); ++index) {
        if (!taken[index])
            ordered.push_back(std::move((*derived)[index]));
    }
    return ordered;
}

bool TranscriptDocument::writesLegacyLayout() const
{
    if (m_pendingRecognition && m_pendingRecognition->hasWordTimings())
        return false;
    return deriveLegacyEdits(m_captions, m_recognition).has_value();
}

bool TranscriptDocument::hasManualEdits() const
{
    const auto& segments = m_recognition.segments();
    if (m_captions.size() != segments.size())
        return true;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (!sameAsSegment(m_captions[index], segments[index]))
            return true;
    }
    return false;
}

void TranscriptDocument::replaceCaption(const TranscriptCaption& caption)
{
    auto found = std::find_if(m_captions.begin(), m_captions.end(), [&](const TranscriptCaption& existing) { return existing.id == caption.id; });
    if (found == m_captions.end())
        throw TranscriptError(TranscriptError::Kind::unknownSegment);
    std::vector<TranscriptCaption> replaced = m_captions;
    replaced[static_cast<std::size_t>(found - m_captions.begin())] = caption;
    validate(replaced, m_recognition);
    m_captions = std::move(replaced);
    std::erase(m_legacyEditOrder, caption.id);
    if (const TranscriptSegment* segment = segmentWithID(m_recognition, caption.id)) {
        if (!TranscriptText::equal(caption.text, segment->text) || caption.audioRange != segment->audioRange)
            m_legacyEditOrder.push_back(caption.id);
    }
}

void TranscriptDocument::replaceCaptions(std::vector<TranscriptCaption> captions)
{
    validate(captions, m_recognition);
    m_captions = std::move(captions);
    std::unordered_set<Uuid> remaining;
    remaining.reserve(m_captions.size());
    for (const auto& caption : m_captions)
        remaining.insert(caption.id);
    std::erase_if(m_legacyEditOrder, [&](const Uuid& id) { return !remaining.contains(id); });
}

bool TranscriptDocument::acceptsReplacementSource(const TranscriptSource& source) const
{
    const TranscriptSource& current = m_recognition.source();
    if (source.projectID() != current.projectID() || source.mediaSHA256() != current.mediaSHA256())
        return false;
    // The same tracks must carry the same kind of audio; other tracks of the same media may differ in role.
    return source.audioTrackIDs() != current.audioTrackIDs() || source.role() == current.role();
}

void TranscriptDocument::stageReplacementRecognition(TranscriptRecognitionCandidate candidate)
{
    if (!acceptsReplacementSource(candidate.recognition().source()))
        throw TranscriptError(TranscriptError::Kind::incompatibleSource);
    if (candidate.recognition().id() == m_recognition.id())
        throw TranscriptError(TranscriptError::Kind::invalidRecognition);
    m_pendingRecognition = std::move(candidate);
}

void TranscriptDocument::acceptPendingRecognition(bool replacingManualEdits)
{
    if (!m_pendingRecognition)
        throw TranscriptError(TranscriptError::Kind::noPendingRecognition);
    if (!replacingManualEdits && hasManualEdits())
        throw TranscriptError(TranscriptError::Kind::manualEditsRequireReview);
    TranscriptRecognitionCandidate pending = std::move(*m_pendingRecognition);
    m_recognition = pending.recognition();
    m_captions = pending.captions();
    m_pendingRecognition.reset();
    m_legacyEditOrder.clear();
    m_decodedSchemaVersion.reset();
}

bool TranscriptDocument::operator==(const TranscriptDocument& other) const
{
    if (!(m_recognition == other.m_recognition) || m_captions != other.m_captions || m_pendingRecognition != other.m_pendingRecognition)
        return false;
    if (!writesLegacyLayout())
        return true;
    return legacyEdits() == other.legacyEdits();
}

}
