#pragma once

#include "app/storage/durable/ExportError.h"

#include <QWidget>

namespace kestrovane {

class DSButton;
class FolderRevealer;

// The warning of an export that kept files for recovery: its message, and, when it names kept files,
// a button that shows all of them in the file manager at once, in the warning's order.
class ExportRecoveryWarningView final : public QWidget {
public:
    // Without a revealer the files cannot be shown and the button is left out.
    ExportRecoveryWarningView(const ExportRecoveryWarning&, FolderRevealer*, QWidget* parent = nullptr);

    const ExportRecoveryWarning& warning() const { return m_warning; }
    // The "Show in the file manager" button; none without kept files.
    DSButton* revealButton() const { return m_reveal; }

private:
    ExportRecoveryWarning m_warning;
    DSButton* m_reveal = nullptr;
};

}
