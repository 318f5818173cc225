#pragma once

#include "app/editor/screenshot/TextRecognitionToolbarState.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include <string>
#include <vector>

class QLabel;

namespace kestrovane {

class DSHoverAnimation;
class DSSpinner;
class DrawToolIconButton;
class EditorToolbarTooltip;
class EditorViewModel;
class SharedRecoveryProcessLease;

// A 36 × 32 pt symbol button of the text bar: its symbol on a rounded plate whose fill and colour the
// bar sets. Return activates it; Space never does, so it stays with the editor.
class ScreenshotOCRSymbolButton final : public QAbstractButton {
public:
    ScreenshotOCRSymbolButton(std::string symbol, std::string tooltip, std::function<void()> action, QWidget* parent = nullptr);

    // The plate takes the hover fill while the pointer is on it.
    void setLook(std::string symbol, QColor foreground, QColor fill, QColor hoverFill);
    const std::string& symbol() const { return m_symbol; }
    QColor foreground() const { return m_foreground; }
    QColor fill() const;
    bool isHovering() const;
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string m_symbol;
    QColor m_foreground;
    QColor m_restFill = Qt::transparent;
    QColor m_hoverFill = Qt::transparent;
    DSHoverAnimation* m_hover;
    EditorToolbarTooltip* m_tooltip;
};

// The bar the screenshot editor shows while the text tool is in hand: cancel, the recognition's state,
// and Copy (with its feedback), a spinner while reading, or Try again after nothing was read. Everything
// it shows is read from the editor; the copy passes the recovery lease's check first.
class ScreenshotOCRToolbar final : public QWidget {
public:
    static constexpr int spacing = 4;
    static constexpr double disabledOpacity = 0.35;
    static constexpr const char* copyFailedFeedback = "Couldn’t copy text";

    ScreenshotOCRToolbar(EditorViewModel&, SharedRecoveryProcessLease&, QWidget* parent = nullptr);
    ~ScreenshotOCRToolbar() override;

    DrawToolIconButton& cancelButton() const { return *m_cancel; }
    QWidget& statusPill() const { return *m_status; }
    QString statusTitle() const;
    QColor statusColor() const;
    std::string statusSymbol() const;
    ScreenshotOCRSymbolButton& copyButton() const { return *m_copy; }
    ScreenshotOCRSymbolButton& retryButton() const { return *m_retry; }
    QWidget& loading() const { return *m_loading; }
    double copyOpacity() const;
    void copySelectedText();
    void refresh();

private:
    EditorViewModel& m_viewModel;
    SharedRecoveryProcessLease& m_lease;
    DrawToolIconButton* m_cancel;
    QWidget* m_status;
    QLabel* m_statusSymbol;
    QLabel* m_statusTitle;
    std::string m_shownSymbol;
    ScreenshotOCRSymbolButton* m_copy;
    QWidget* m_loading;
    ScreenshotOCRSymbolButton* m_retry;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
