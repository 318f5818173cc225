#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "platform/uuid/Uuid.h"

#include <QMargins>
#include <QPlainTextEdit>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane {

// The caption text field: plain text only (pasted rich text arrives as its text), as tall as its text.
// Outside an input-method composition, Return commits and gives up focus, Shift-Return and Alt-Return
// break the line, Esc cancels a caption being added (else commits) and gives up focus, and Tab and
// Shift-Tab move to the next or previous caption, or to the next or previous control when there is
// none. Its context menu is the standard text menu with the caption's commands below it.
class InspectorCaptionTextInput final : public QPlainTextEdit {
public:
    struct Handlers {
        // Selects the caption before the field takes a click; false refuses the click.
        std::function<bool()> onSelect;
        std::function<bool()> onCommit;
        std::function<bool(int step)> onNavigate;
        // The composition's commit (none once it has ended) and whether one is under way.
        std::function<void(std::function<bool()> commit, bool isComposing)> onCompositionHandler;
        std::function<void(const std::optional<CaptionCaretSnapshot>&)> onCaretChange;
        std::function<std::vector<InspectorCaptionAction>()> captionActions;
        // Only for a caption being added.
        std::function<void()> onCancel;
        // Whether the caption is still there when a command of its menu is chosen.
        std::function<bool()> captionExists;
        // Every gain and loss of keyboard focus.
        std::function<void(bool)> onFocusChange;
    };

    explicit InspectorCaptionTextInput(QWidget* parent = nullptr);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // The caption and recognition the caret reports name; none reports no caret.
    void setCaptionIdentity(std::optional<std::pair<Uuid, Uuid>> identity) { m_identity = std::move(identity); }
    // Clicks this far around the field count as clicks in it: they do not end editing.
    void setClickRetainOutsets(QMargins outsets) { m_clickRetainOutsets = outsets; }
    QMargins clickRetainOutsets() const { return m_clickRetainOutsets; }
    bool isComposing() const { return !m_preedit.isEmpty(); }
    // Replaces the text without a commit, keeping the caret where it can.
    void setText(const QString&);
    QString text() const { return toPlainText(); }
    // The height the text needs.
    int idealHeight() const;
    // The menu a secondary click opens; the caller owns it.
    QMenu* buildContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void insertFromMimeData(const QMimeData*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void reportCaret();
    void updateHeight();
    bool commitComposition();

    Handlers m_handlers;
    std::optional<std::pair<Uuid, Uuid>> m_identity;
    QMargins m_clickRetainOutsets;
    QString m_preedit;
};

}
