#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace kestrovane {

class AppState;
class EditorViewModel;
class EditorWindowStore;

// The root view of an editor window. It owns the editor's model (the store only refers to it), and
// once shown registers it with the store under the model's session, so that the store's window of
// that session can reach its editor. It never resizes its window.
class EditorView final : public QWidget {
public:
    EditorView(std::shared_ptr<EditorViewModel>, EditorWindowStore&, AppState&, QWidget* parent = nullptr);
    ~EditorView() override;

    const std::shared_ptr<EditorViewModel>& viewModel() const { return m_viewModel; }
    AppState& appState() const { return m_appState; }

protected:
    void showEvent(QShowEvent*) override;

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    EditorWindowStore& m_store;
    // Put into the views below as their environment; the view does not keep it alive.
    AppState& m_appState;
    QLabel* m_title = nullptr;
    bool m_registered = false;
};

}
