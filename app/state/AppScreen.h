#pragma once

namespace kestrovane {

// The application's top-level surface.
enum class AppScreen { home, recording };

}
