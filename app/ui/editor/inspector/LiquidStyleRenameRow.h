#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;

namespace kestrovane {

class LiquidStyleInlineActionButton;

// A saved style's slot while it is renamed, always lit: its thumbnail, the draft in a plain field
// ("Style Name" as placeholder and accessible name) inside the kit's text-field shell (radius 8, 32
// high), and "Save Name" ("checkmark", off and dimmed while the draft trimmed of white space and line
// breaks is empty) and "Cancel" ("xmark"). The field takes focus when the row is shown; Return commits
// whatever the draft holds, Escape anywhere in the row cancels. The focus ring shows while the field
// has focus and rings show.
class LiquidStyleRenameRow final : public QWidget {
public:
    LiquidStyleRenameRow(LiquidBinding<std::string> name, CanvasPolishThumbnail, std::function<void()> onCommit, std::function<void()> onCancel,
        QWidget* parent = nullptr);
    ~LiquidStyleRenameRow() override;

    QLineEdit& field() const { return *m_field; }
    LiquidStyleInlineActionButton& commitButton() const { return *m_commit; }
    LiquidStyleInlineActionButton& cancelButton() const { return *m_cancel; }
    bool isFocusVisible() const;

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void followDraft();

    LiquidBinding<std::string> m_name;
    std::function<void()> m_onCommit;
    std::function<void()> m_onCancel;
    QLineEdit* m_field;
    LiquidStyleInlineActionButton* m_commit;
    LiquidStyleInlineActionButton* m_cancel;
    Connection m_visibility;
};

}
