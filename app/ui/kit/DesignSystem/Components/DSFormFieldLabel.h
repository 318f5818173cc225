#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

// A field with its optional caption above it, 8 points apart, leading-aligned. Without a caption it is
// the field alone, with no gap. The caption is a localizable key, shown as plain text, named by its
// identifier when one is given.
class DSFormFieldLabel final : public QWidget {
public:
    static constexpr int captionSpacing = 8;

    DSFormFieldLabel(const std::optional<std::string>& label, const QFont&, const QColor&, const std::optional<QString>& accessibilityIdentifier,
        QWidget* content, QWidget* parent = nullptr);

    // None without a caption.
    QLabel* caption() const { return m_caption; }
    QWidget* content() const { return m_content; }

private:
    QLabel* m_caption = nullptr;
    QWidget* m_content;
};

// Names the widget by the identifier when one is given and it is not empty.
void setOptionalAccessibilityIdentifier(QWidget&, const std::optional<QString>&);

}
