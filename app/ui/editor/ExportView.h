#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace kestrovane {

class EditorViewModel;
class SheetContainer;

// The export sheet of an editor, for now its frame: the sheet titled "Export" whose close button (and
// Escape) calls onDismiss. The export settings and progress come with the export sheet's own views.
class ExportView final : public QWidget {
public:
    static constexpr int sheetWidth = 480;

    ExportView(std::shared_ptr<EditorViewModel>, std::function<void()> onDismiss, QWidget* parent = nullptr);

    SheetContainer& sheet() const { return *m_sheet; }

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    SheetContainer* m_sheet;
};

}
