#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;

namespace kestrovane {

enum class WelcomePermissionKind { screen, accessibility };

// One permission of the welcome flow's last step, in a row 16 points in from the sides and 14 from top
// and bottom: its symbol in a 40-point square, its title over a short explanation, and on the trailing
// side "Allowed" with a checkmark once allowed, else the action button when the row has an action
// (after a "Not Allowed" badge where a note says why it is not allowed, as after a refusal in the
// desktop's dialog), else a badge with the status. Every identifier starts with the row's stem: "_row", "_title",
// "_message", and "_status" (a badge) or "_action" (the button). The row reads as its title with the
// status as value. Main thread only.
class WelcomePermissionRow final : public QWidget, public DSAccessible {
public:
    struct Content {
        WelcomePermissionKind kind = WelcomePermissionKind::screen;
        QString label;
        // Already in the user's language.
        QString message;
        PermissionDisplayStatus status = PermissionDisplayStatus::notAllowed;
        // Already in the user's language; none when the row offers no action.
        std::optional<std::string> actionTitle;
        std::string accessibilityID;
        std::function<void()> action;
    };

    static constexpr int spacing = 14;
    static constexpr int sidePadding = 16;
    static constexpr int verticalPadding = 14;
    static constexpr int iconSide = 40;
    static constexpr double iconOpacity = 0.72;
    static constexpr double messageOpacity = 0.42;
    // Between the "Not Allowed" badge and the button that asks again.
    static constexpr int trailingSpacing = 8;

    // The symbol the kind shows: "rectangle.on.rectangle" or "cursorarrow.motionlines".
    static const char* symbolName(WelcomePermissionKind);

    explicit WelcomePermissionRow(Content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // A new status or action title: the trailing element follows (a new button starts without hover).
    void setStatus(PermissionDisplayStatus, std::optional<std::string> actionTitle);
    // A note in the user's language shown in place of the explanation (wrapped), or the explanation again.
    void setNote(const std::optional<std::string>&);
    QWidget* trailing() const { return m_trailing; }

    QAccessibleInterface* createAccessibleInterface() override;

private:
    void makeTrailing();
    // Not allowed, with a note that says why and an action that asks again: the status is shown too.
    bool readsRefusal() const;

    Content m_content;
    QHBoxLayout* m_layout;
    QLabel* m_message = nullptr;
    QWidget* m_trailing = nullptr;
    bool m_hasNote = false;
};

}
