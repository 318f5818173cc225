#pragma once

#include <QApplication>
#include <gtest/gtest.h>

namespace kestrovane::test {

// A widgets application of its own for each of the kit's tests.
struct KitTest : ::testing::Test {
    int argc = 1;
    char name[16] = "kv_ui_kit_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

}
