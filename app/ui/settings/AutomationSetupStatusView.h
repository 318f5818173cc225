#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace kestrovane {

// The outcome of setup, checking and removal under the plugin row: the summary, the messages that need
// the user, tinted, and the further details behind "Setup details". Every text is plain, wraps and can
// be selected. With nothing to say it is hidden and takes no space. The expanded flag belongs to the
// owner, so it survives each new content.
class AutomationSetupStatusView final : public QWidget {
public:
    struct Content {
        std::optional<std::string> summary;
        std::vector<std::string> attention;
        std::vector<std::string> details;
        QColor messageTint;
    };

    static constexpr int spacing = 4;
    static constexpr int horizontalPadding = 16;
    static constexpr int bottomPadding = 12;

    explicit AutomationSetupStatusView(LiquidBinding<bool> isShowingDetails, QWidget* parent = nullptr);

    // Texts are shown as they are (they are already localized).
    void setContent(Content);
    const Content& content() const { return m_content; }

    // None without details.
    QAbstractButton* disclosure() const { return m_disclosure; }
    // The symbol the disclosure shows now; none without details.
    const char* disclosureSymbol() const;
    // The details' column; none without details.
    QWidget* detailsList() const { return m_details; }

private:
    void rebuild();
    void addContent();
    QLabel* addText(QVBoxLayout&, const std::string&, const QColor&, const char* name);

    LiquidBinding<bool> m_isShowingDetails;
    Content m_content;
    QVBoxLayout* m_column;
    QAbstractButton* m_disclosure = nullptr;
    // Hidden while collapsed.
    QWidget* m_details = nullptr;
};

}
