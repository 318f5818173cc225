#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

class DSButton;
class DSInlineMessage;

// What the panel shows when the recording's audio could not be read: the fixed warning "Couldn't read
// the audio." (never the error's own text) and a full-width "Try Again".
class InspectorCaptionAudioRetry final : public QWidget {
public:
    explicit InspectorCaptionAudioRetry(std::function<void()> onRetry, QWidget* parent = nullptr);

    DSInlineMessage* message() const { return m_message; }
    DSButton* retryButton() const { return m_retry; }

private:
    DSInlineMessage* m_message;
    DSButton* m_retry;
};

}
