#pragma once

#include "app/model/export/ExportSettings.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace kestrovane {

class DSButton;
class DSMovementAnimator;
class DSTabularDigitsLabel;
class MotionPreferences;

// The card of a run in progress: a capsule bar filled by the progress, and under it the phase, the
// estimated time left when there is one, the percent done and Cancel. It shows only what it is given;
// Cancel calls onCancel once per press.
class ExportProgressCard final : public QWidget {
public:
    struct Fields {
        ExportFormat format = ExportFormat::mp4;
        double progress = 0;
        bool isRetryingWithFallbackEncoder = false;
        std::optional<double> estimatedRemaining;

        bool operator==(const Fields&) const = default;
    };

    ExportProgressCard(Fields, std::function<void()> onCancel, const MotionPreferences&, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    // Shows the run's values now; a change of the progress moves the fill with the progress motion.
    void setFields(const Fields&);
    // The share of the track the fill covers as drawn now.
    double drawnFillFraction() const;

private:
    class Bar;
    void showTexts();

    Fields m_fields;
    const MotionPreferences& m_motion;
    Bar* m_bar;
    QLabel* m_caption;
    QLabel* m_dot;
    DSTabularDigitsLabel* m_remaining;
    DSTabularDigitsLabel* m_percent;
    DSButton* m_cancel;
};

}
