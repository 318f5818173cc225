#pragma once

#include "app/ui/export/ExportShareMenu.h"
#include "platform/fs/Url.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

class DSButton;
class FolderRevealer;

// Where the share menu opens and which one is open: the live Share button's anchor (held weakly) and
// the menu shown last, which a new one replaces.
struct ExportSharePickerPresenter {
    QPointer<QWidget> anchorView;
    QPointer<ExportShareMenu> picker;
};

// An empty view filling the Share button that tells the presenter where the button is, when it is
// made and whenever it is laid out again.
class ExportSharePickerAnchor final : public QWidget {
public:
    ExportSharePickerAnchor(ExportSharePickerPresenter&, QWidget& button);

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    ExportSharePickerPresenter& m_presenter;
};

// The actions under a finished export: "Show in the file manager" shows the file and closes the sheet,
// "Share…" opens the share menu under its button and leaves the sheet open, "Done" closes the sheet.
// Given actions for the reveal or the share replace the row's own.
class ExportCompletedActionsRow final : public QWidget {
public:
    struct Actions {
        std::function<void()> onDone;
        std::function<void()> onReveal;
        std::function<void()> onShare;
    };

    ExportCompletedActionsRow(const Url&, Actions, FolderRevealer*, ExportShareServices, QWidget* parent = nullptr);

    ExportSharePickerPresenter& sharePickerPresenter() { return m_presenter; }
    // The file as shown and shared: its path with "." and ".." resolved.
    Url standardizedURL() const { return m_url.standardizedFileUrl(); }

    void revealInFinder();
    void share();

private:
    Url m_url;
    Actions m_actions;
    FolderRevealer* m_revealer;
    ExportShareServices m_shareServices;
    ExportShareAvailability* m_availability;
    ExportSharePickerPresenter m_presenter;
};

}
