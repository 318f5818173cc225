#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace kestrovane {

// The line the toolbar shows above its controls where the desktop cannot let the screen be recorded
// (no screen sharing portal): why, in the user's language, on the floating plate, 64 points high
// like the other notices; the controls below it offer what works. The container is
// "home_recordingUnavailableNotice", its text "home_recordingUnavailable_reason".
class HomeRecordingUnavailableNoticeView final : public QWidget {
public:
    static constexpr int noticeHeight = 64;
    static constexpr int horizontalPadding = 16;
    static constexpr int spacing = 12;

    explicit HomeRecordingUnavailableNoticeView(QWidget* parent = nullptr);

    void setReason(const std::string&);
    QLabel* reason() const { return m_reason; }

private:
    QLabel* m_reason;
};

}
