#pragma once

#include <QScrollArea>

namespace kestrovane {

class EditorViewModel;

// The inspector's captions tab, which scrolls on its own. For now an empty area: the caption list and
// its controls come with the captions inspector.
class InspectorCaptionsTab final : public QScrollArea {
public:
    explicit InspectorCaptionsTab(EditorViewModel&, QWidget* parent = nullptr);
};

}
