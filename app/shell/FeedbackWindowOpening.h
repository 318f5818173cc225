#pragma once

namespace kestrovane {

// Opens the feedback window with app details read now: the screen recorder's view of the screen
// permission and what the sound server and the input layer allow.
void showFeedbackWindow();

}
