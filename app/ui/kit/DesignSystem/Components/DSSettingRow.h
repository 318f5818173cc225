#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace kestrovane {

// A settings row: its caption (a localizable key) in the body font and the secondary label colour on
// the leading side, the control on the trailing side, both centred in a row at least minHeight tall,
// 10 points of padding above and below and the inset at both ends.
class DSSettingRow final : public QWidget {
public:
    static constexpr int verticalPadding = 10;

    DSSettingRow(const std::string& title, int horizontalInset, int minHeight, QWidget* trailing, QWidget* parent = nullptr);

    QLabel* caption() const { return m_caption; }

private:
    QLabel* m_caption;
};

}
