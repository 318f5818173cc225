#pragma once

#include "app/model/captions/CaptionTextRules.h"
#include "app/model/captions/TranscriptCaption.h"
#include "app/model/captions/TranscriptEdit.h"
#include "app/model/captions/TranscriptRecognitionCandidate.h"

#include <optional>
#include <vector>

namespace kestrovane {

class KeyedReader;

// The transcript of one project: the recognition the captions came from, the captions as edited, and
// optionally a newer recognition waiting for the user's decision. It is stored in the first layout
// (the recognition plus per-segment edits) while the captions can be expressed that way, and in the
// second (the whole caption list) otherwise. Every mutation either succeeds whole or changes nothing.
class TranscriptDocument {
public:
    static constexpr int legacySchemaVersion = 1;
    static constexpr int captionListSchemaVersion = 2;

    // From a candidate, taken as it is: a candidate is valid by construction.
    explicit TranscriptDocument(TranscriptRecognitionCandidate);

    const TranscriptRecognition& recognition() const { return m_recognition; }
    const std::vector<TranscriptCaption>& captions() const { return m_captions; }
    const std::optional<TranscriptRecognitionCandidate>& pendingRecognition() const { return m_pendingRecognition; }
    // Segments edited away from their recognition, in the order of their last change.
    const std::vector<Uuid>& legacyEditOrder() const { return m_legacyEditOrder; }
    // 1 or 2 for a document that was read; absent for one made in memory or after an acceptance.
    std::optional<int> decodedSchemaVersion() const { return m_decodedSchemaVersion; }

    // Throws TranscriptError::unknownSegment.
    const TranscriptCaption& caption(const Uuid& id) const;
    void replaceCaption(const TranscriptCaption&);
    void replaceCaptions(std::vector<TranscriptCaption>);
    // Whether the captions differ from the segments by count, id, text or range (words are not compared).
    bool hasManualEdits() const;
    // The captions as first-layout edits in write order; absent when they cannot be expressed so.
    std::optional<std::vector<TranscriptEdit>> legacyEdits() const;
    // Whether the document would be written in the first layout.
    bool writesLegacyLayout() const;

    bool acceptsReplacementSource(const TranscriptSource&) const;
    // Throws incompatibleSource, or invalidRecognition for the current recognition's own id.
    void stageReplacementRecognition(TranscriptRecognitionCandidate);
    // Throws noPendingRecognition, or manualEditsRequireReview unless the caller agreed to lose edits.
    void acceptPendingRecognition(bool replacingManualEdits);
    void discardPendingRecognition() { m_pendingRecognition.reset(); }

    // Caption edits. Each throws only CaptionOperationError and changes nothing when it fails.
    static constexpr double minimumSplitPartDuration = 0.1;
    static constexpr double minimumAddedCaptionDuration = 0.3;
    // Splits at a character offset; the cut lies at the audio time, the text's share of the caption's
    // time, or between the words at the cut. Returns `secondID`, the new second caption's id.
    Uuid splitCaption(const Uuid& id, CaptionTextOffset, std::optional<double> audioTime, const Uuid& secondID);
    // Joins a caption with the one after it into the first one's id, which it returns.
    Uuid mergeCaptionWithNext(const Uuid& id);
    // Returns the caption to select next: the one now at the deleted position, or the new last one.
    std::optional<Uuid> deleteCaption(const Uuid& id);
    // Inserts after every caption that starts no later than the new one; returns `id`.
    Uuid addCaption(std::string text, const TranscriptTimeRange& audioRange, const Uuid& id);

    // The caption list rules against the recognition's audio map, then the stored-text limit.
    static void validate(const std::vector<TranscriptCaption>&, const TranscriptRecognition&);
    static std::optional<std::vector<TranscriptEdit>> deriveLegacyEdits(const std::vector<TranscriptCaption>&, const TranscriptRecognition&);

    static TranscriptDocument decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptDocument&, const CodingPath& = {});

    // Recognitions, captions and pending recognitions equal, and, when written in the first layout,
    // the same edits in the same order.
    bool operator==(const TranscriptDocument&) const;

private:
    TranscriptDocument(TranscriptRecognition, std::vector<TranscriptCaption>);
    std::size_t captionIndex(const Uuid&) const;
    static TranscriptDocument decodeCaptionList(const KeyedReader&, TranscriptRecognition);
    static TranscriptDocument decodeLegacyEdits(const KeyedReader&, TranscriptRecognition);

    TranscriptRecognition m_recognition;
    std::vector<TranscriptCaption> m_captions;
    std::optional<TranscriptRecognitionCandidate> m_pendingRecognition;
    std::vector<Uuid> m_legacyEditOrder;
    std::optional<int> m_decodedSchemaVersion;
};

}
