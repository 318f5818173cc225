#pragma once

#include <QLabel>

#include <string>

namespace kestrovane {

// The title line of a nested section inside a side panel: the title (a text key, looked up) in the
// label font and colour, as plain text, and nothing else.
class SidebarNestedHeader final : public QLabel {
public:
    explicit SidebarNestedHeader(const std::string& title, QWidget* parent = nullptr);
};

}
