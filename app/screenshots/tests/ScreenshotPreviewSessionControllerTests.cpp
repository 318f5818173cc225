#include "app/screenshots/ScreenshotPreviewSessionController.h"
