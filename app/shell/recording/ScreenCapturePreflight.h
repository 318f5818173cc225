#pragma once

namespace kestrovane {

// Whether the screen may be captured now without asking the user, as the state's preflight asks it:
// true when the X display opens and offers shared-memory images and window compositing; in a Wayland
// session (the portal backend), where capture goes through a portal that asks, true only once the portal
// granted it (its answer, or its restore token, kept in the preferences). Never prompts.
bool screenCaptureAllowedWithoutPrompt();

}
