#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace kestrovane {

class DSButton;
class DSSpinner;
class DSTabularDigitsLabel;

// The progress of a caption or model task on one line: a spinner and the label while the share done is
// not known, or the label with the whole-percent text over a bar once it is; and, only with a cancel
// action, a "Cancel" button after them that is disabled while cancelling and is named by the caller's
// identifier. The label line and the bar read as one accessible element, the button as another. It
// holds nothing of its own: the caller rebuilds it when its values change.
class CaptionProgressRow final : public QWidget {
public:
    struct Value {
        // Shown as it is.
        QString label;
        // Read within 0...1 (below or not a number as 0); none when the share done is not known.
        std::optional<double> fraction;
        bool isCancelling = false;
        std::function<void()> onCancel;
        QString cancelAccessibilityID;
    };

    static constexpr int rowSpacing = 10;
    static constexpr int lineSpacing = 8;
    static constexpr int stackSpacing = 4;
    static constexpr int spinnerDiameter = 14;

    explicit CaptionProgressRow(Value, QWidget* parent = nullptr);

    // The label line with the bar under it, the one accessible element of the progress.
    QWidget* progressStack() const { return m_stack; }
    QLabel* label() const { return m_label; }
    // Each only while the share done is known.
    QProgressBar* bar() const { return m_bar; }
    DSTabularDigitsLabel* percent() const { return m_percent; }
    // Only while the share done is not known.
    DSSpinner* spinner() const { return m_spinner; }
    // None without a cancel action.
    DSButton* cancelButton() const { return m_cancel; }

    // The share done as the row reads it: within 0...1, and 0 for a value that is not a number.
    static double clampedFraction(double fraction);
    // "42%": the clamped share in whole percent, halves away from zero, the same in every locale.
    static QString percentText(double fraction);

private:
    QWidget* m_stack;
    QLabel* m_label;
    QProgressBar* m_bar = nullptr;
    DSTabularDigitsLabel* m_percent = nullptr;
    DSSpinner* m_spinner = nullptr;
    DSButton* m_cancel = nullptr;
};

}
