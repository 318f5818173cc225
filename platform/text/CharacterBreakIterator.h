#pragma once

#include <unicode/brkiter.h>

namespace kestrovane {

// This thread's extended grapheme cluster iterator with the root locale, or nullptr when ICU cannot
// make one. Making one is costly and sharing one between threads is unsafe, hence one per thread.
// Callers detach their text (setText of an empty string) before the text goes away.
icu::BreakIterator* characterBreakIterator();

}
