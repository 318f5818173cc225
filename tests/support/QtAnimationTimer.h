#pragma once

#include <QAnimationDriver>

namespace kestrovane::test {

// Qt's animation timer is one per thread and outlives the application. Left running when its
// application goes, it dies with that application's event loop while Qt still counts it running, so
// no animation of a later application ever ticks. Ends it while the application is still here; the
// next animation starts it anew. Call it with no driver of the test's own installed.
inline void stopQtAnimationTimer()
{
    // Taking the timer's place stops it on the live event loop; this driver then stops and gives the
    // place back without starting the timer again.
    struct Stopper final : QAnimationDriver {
        void halt()
        {
            if (isRunning())
                stop();
        }
    } stopper;
    stopper.install();
    stopper.halt();
    stopper.uninstall();
}

}
