#include "app/recovery/tests/RescueStoreFixture.h"

#include <gtest/gtest.h>

namespace kestrovane {
namespace {
}
}
