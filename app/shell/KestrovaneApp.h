#pragma once

#include "app/shell/AppLaunchGate.h"
#include "platform/fs/Url.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrovane {

class AppDelegate;
class TerminationController;

// The application as its entry point runs it: the install-location gate and the one delegate, bound to
// the running Qt application. Main thread only; made after the QApplication.
class KestrovaneApp {
public:
    KestrovaneApp();
    ~KestrovaneApp();
    KestrovaneApp(const KestrovaneApp&) = delete;
    KestrovaneApp& operator=(const KestrovaneApp&) = delete;

    // The documents named on the command line: absolute paths or file URIs, a relative path made
    // absolute against the working directory. Other arguments are left out.
    static std::vector<Url> documentURLs(const std::vector<std::string>& arguments, const std::string& workingDirectory);

    // Before the main loop runs: the open-documents handler, then the documents of the command line.
    void willFinishLaunching(const std::vector<Url>& documents);
    // On the main loop's first turn.
    void didFinishLaunching();

    AppDelegate& delegate() { return *m_delegate; }
    // Every quit request goes through it.
    TerminationController& termination() { return *m_termination; }

private:
    ImmediateLaunchGate m_gate;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<TerminationController> m_termination;
};

}
