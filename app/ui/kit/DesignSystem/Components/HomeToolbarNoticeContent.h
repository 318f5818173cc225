#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

class DSButton;
class DSTruncatedLabel;
class Localizer;

// The row of a toolbar notice: an orange symbol in a 28-point column, a title over an optional detail
// (at most that many lines, plain text) taking the remaining width, and a text button that keeps its
// natural size and calls the action. The button's title is looked up; the texts are shown as given.
// The button's object name is its accessibility identifier. A symbol without artwork leaves its
// column empty.
class HomeToolbarNoticeContent final : public QWidget {
public:
    static constexpr int spacing = 16;
    static constexpr int iconColumnWidth = 28;
    static constexpr int textSpacing = 4;
    // A detail that does not fit its lines is drawn smaller down to this share before it is shortened.
    static constexpr double detailMinimumScaleFactor = 0.86;

    struct Content {
        std::string icon;
        std::string title;
        std::optional<std::string> detail;
        int detailLineLimit = 2;
        // A localization key, and the text it reads as where it has no translation (the key itself
        // when none).
        std::string actionTitle;
        std::optional<std::string> actionTitleDefault;
        std::string actionAccessibilityIdentifier;
    };

    HomeToolbarNoticeContent(Content, std::function<void()> action, const Localizer&, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    QLabel* icon() const { return m_icon; }
    QLabel* title() const { return m_title; }
    // None without a detail.
    DSTruncatedLabel* detail() const { return m_detail; }
    DSButton* button() const { return m_button; }

private:
    Content m_content;
    QLabel* m_icon;
    QLabel* m_title;
    DSTruncatedLabel* m_detail = nullptr;
    DSButton* m_button;
};

}
