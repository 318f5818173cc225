#pragma once

#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class EditorViewModel;
class ExportView;
class FolderRevealer;

// The export sheet over the whole editor, its header included, while the editor's showExportSheet is
// set: a modal layer that keeps the editor below from being used, with the export view in its middle,
// whose dismissal clears the flag. It comes and goes with the sheet motion; while hidden it takes no
// room and no input.
class ExportModalPresentation final : public QWidget {
public:
    // The revealer shows exported and kept files in the file manager.
    ExportModalPresentation(QWidget& root, std::shared_ptr<EditorViewModel>, FolderRevealer* revealer = nullptr);
    ~ExportModalPresentation() override;

    // Only while shown (or fading out).
    ExportView* exportView() const;
    bool isPresented() const { return m_presented; }
    double shownOpacity() const;

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void mousePressEvent(QMouseEvent*) override;

private:
    void follow(bool presented);

    std::shared_ptr<EditorViewModel> m_viewModel;
    QPointer<ExportView> m_exportView;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
    FolderRevealer* m_revealer;
    bool m_presented = false;
    Connection m_observation;
};

}
