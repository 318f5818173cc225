#pragma once

#include "app/editor/saving/ProjectOpenPanel.h"

namespace kestrovane {

class AppState;
class DefaultsReading;
struct ProjectDocument;
class Url;

// Opening a project package: the Open command's panel and the reading of the package's document.
namespace ProjectOpening {

// The open panel's settings: one package, no folders, "Open".
ProjectOpenPanelSettings makeProjectOpenPanel();
// The Open command: unless an editor may not open now or a screenshot preview hand-over is under
// way, begins a hand-over and shows the panel; the chosen package opens through the application
// state, and the hand-over ends with the preview dropped when an editor opened, else brought back.
void showOpenPanel(AppState&, ProjectOpenPanel&);
// The document in the package, with the version it was read from when the package held still during
// the read. Throws the package reader's errors unchanged.
ProjectDocument loadProjectDocument(const Url& from, const DefaultsReading& preferences);

}

}
