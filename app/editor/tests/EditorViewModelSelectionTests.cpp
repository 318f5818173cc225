#include "app/editor/EditorViewModel.h"
