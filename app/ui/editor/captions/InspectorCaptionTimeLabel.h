#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kestrovane {

class DSTabularDigitsLabel;

// The line at the top of a caption row: where the caption lies on the edited timeline ("0:00.0 –
// 0:02.0" in even digits), or a "minus" mark saying why it has no place there; then a "Review Timing"
// mark for a cue whose split was estimated and a "waveform" mark while it plays.
class InspectorCaptionTimeLabel final : public QWidget {
public:
    struct Value {
        std::optional<TranscriptCaptionCue> cue;
        bool mappingFailed = false;
        bool isPlaying = false;
        bool operator==(const Value&) const = default;
    };

    static constexpr int spacing = 8;
    static constexpr int symbolSide = 12;

    explicit InspectorCaptionTimeLabel(QWidget* parent = nullptr);

    void setValue(const Value&);
    const Value& value() const { return m_value; }

    // None without a cue.
    DSTabularDigitsLabel* range() const { return m_range; }
    // Each only while it shows; their accessible names say what they mean.
    QLabel* unplacedMark() const { return m_unplaced; }
    QLabel* reviewMark() const { return m_review; }
    QLabel* playingMark() const { return m_playing; }

private:
    void rebuild();

    Value m_value;
    bool m_built = false;
    DSTabularDigitsLabel* m_range = nullptr;
    QLabel* m_unplaced = nullptr;
    QLabel* m_review = nullptr;
    QLabel* m_playing = nullptr;
};

}
