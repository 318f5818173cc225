#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace kestrovane::test {

// A widgets application of its own for each test that derives from it, made before the test's widgets
// and gone after them and after the work they posted to it is done: the stop of Qt's animation timer,
// say. Left undone, the timer dies with this application while Qt still counts it running, and no
// animation of a later application ever ticks.
struct OwnedApplicationTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kestrovane-tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    ~OwnedApplicationTest() override
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

}
