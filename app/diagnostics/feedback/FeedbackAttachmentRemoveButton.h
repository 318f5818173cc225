#pragma once

#include <QAbstractButton>

#include <functional>
#include <string>

namespace kestrovane {

// The trash button at the end of an attachment row: red while the pointer is on it, it runs the
// removal the form gives it. Its accessible name is "Remove" and the file's name, unchanged.
class FeedbackAttachmentRemoveButton final : public QAbstractButton {
public:
    static constexpr int side = 28;

    FeedbackAttachmentRemoveButton(const std::string& fileName, std::function<void()> action, QWidget* parent = nullptr);

    bool isHovering() const { return m_isHovering; }
    QSize sizeHint() const override { return { side, side }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_isHovering = false;
};

}
