#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include <gtest/gtest.h>
