#pragma once

namespace kestrovane {

// Whether the screen may be captured now without asking the user, as the state's preflight asks it:
// true when the X display opens and offers shared-memory images and window compositing; false in a
// Wayland session (the portal backend), where capture goes through a portal that asks. Never prompts.
bool screenCaptureAllowedWithoutPrompt();

}
