#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

class SheetHeaderIconButton;

// The frame of a modal sheet: exactly `width` wide, a header row (a back button when there is a back
// action, the title when asked, a spacer, a close button when closable) above the sheet's content, on
// one of two surfaces. Escape goes back when there is a back action, else closes while the close button
// is enabled, else does nothing; it works while the keyboard is anywhere in the sheet. Paddings: the
// header 24 at its sides and top, 12 below with a title and 8 without; the content 24 at its sides and
// bottom, 8 above with a title and 0 without.
class SheetContainer final : public QWidget {
public:
    enum class SurfaceStyle { standard, liquidGlass };

    struct Settings {
        // A localizable key.
        std::string title;
        int width = 480;
        bool closable = true;
        bool closeDisabled = false;
        SurfaceStyle surfaceStyle = SurfaceStyle::standard;
        bool showsTitle = true;
        std::optional<QString> closeButtonAccessibilityIdentifier;
        // None: no back button.
        std::function<void()> onBack;
        std::optional<QString> backButtonAccessibilityIdentifier;
        std::function<void()> onClose;
    };

    static constexpr int sidePadding = 24;
    static constexpr int glassCornerRadius = 16;

    SheetContainer(Settings, QWidget* content, QWidget* parent = nullptr);

    // The surface's fill: the window background, or for glass the faint wash lifted towards white.
    static QColor surfaceFill(SurfaceStyle);

    const Settings& settings() const { return m_settings; }
    QWidget* header() const { return m_header; }
    // Each none when the sheet has none.
    SheetHeaderIconButton* backButton() const { return m_backButton; }
    SheetHeaderIconButton* closeButton() const { return m_closeButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* makeHeader();

    Settings m_settings;
    QWidget* m_header;
    QWidget* m_content;
    SheetHeaderIconButton* m_backButton = nullptr;
    SheetHeaderIconButton* m_closeButton = nullptr;
    QLabel* m_titleLabel = nullptr;
};

}
