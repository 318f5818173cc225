#pragma once

#include "platform/fs/Url.h"

#include <QStringList>
#include <optional>

class QWidget;

namespace kestrovane {

// The "Import Media" panel: one existing file, movies and pictures listed together, run application-modally
// while the hang tracking knows the wait is the user's. Main thread only.
namespace MediaImportOpenPanel {

// The panel's filters, the one it opens with first: every medium the editor opens (every type the media
// types database counts as a movie, and every picture type the image reader decodes), then the movies
// alone, then the pictures alone.
QStringList nameFilters();

// Runs the panel, opened in the user's Videos folder (the home folder while there is none); the chosen
// file, none when it was cancelled.
std::optional<Url> run(QWidget* parent = nullptr);

}

}
