#pragma once

#include "app/diagnostics/feedback/FeedbackDiagnostics.h"
#include "app/diagnostics/feedback/FeedbackFormModel.h"
#include "app/diagnostics/feedback/FeedbackView.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace kestrovane {

class MainExecutor;

// The one feedback window of the process: a frameless window of fixed width with the form's own title
// bar. A show while it is visible puts a new, empty form in it with new app details, keeping its
// top-left corner, and raises it; a show after it closed makes a new window centred on the primary
// screen. Closing hides the window; the controller then forgets it. Main thread only.
class FeedbackWindowController {
public:
    struct Services {
        // A new form's services; the model is given the diagnostics gathered at the show.
        std::function<FeedbackFormModel::Services()> formServices;
        FeedbackView::ChooseImages chooseImages;
        MainExecutor* executor = nullptr;
        // Whether the refit may animate.
        std::function<bool()> reduceMotion;
    };

    // Made on first use with the application's services (the crash reporter, the standard preferences,
    // the desktop's mail handler and clipboard).
    static FeedbackWindowController& shared();
    explicit FeedbackWindowController(Services);
    ~FeedbackWindowController();
    FeedbackWindowController(const FeedbackWindowController&) = delete;
    FeedbackWindowController& operator=(const FeedbackWindowController&) = delete;

    // Gathers the details from the sources (the screen recorder's permission, the probes) and shows.
    void show(const FeedbackDiagnostics::Sources& screenRecorder);
    // None before the first show and after the window closed.
    QWidget* window() const;
    FeedbackView* form() const { return m_form; }

private:
    class Window;

    void close();
    void refit();

    Services m_services;
    std::unique_ptr<Window> m_window;
    QPointer<FeedbackView> m_form;
    bool m_isOpen = false;
};

}
