#include "app/diagnostics/feedback/FeedbackWindowController.h"

#include "app/diagnostics/CrashReporter.h"
#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/diagnostics/feedback/SupportContact.h"
#include "app/diagnostics/reporting/ReportingClient.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

namespace kestrovane {

// Frameless, so the form's header is the only title bar; closing only hides it.
class FeedbackWindowController::Window final : public QWidget {
public:
    explicit Window(std::function<void()> closed)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
        , m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("feedbackWindow"));
        setWindowTitle(localizedText("Send Feedback"));
        setPalette(KestrovaneAppearance::forcedDark());
        QPalette surface = palette();
        surface.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::windowBackground, DS::Colors::accent(), 0)));
        setPalette(surface);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void setForm(FeedbackView* form)
    {
        // The previous form goes with what was typed into it; a panel it opened answers nobody.
        while (QLayoutItem* item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout()->addWidget(KestrovaneAppearance::hostingView(form));
        layout()->activate();
    }

    // Fixed at the form's size: the window is not resizable.
    void fit() { setFixedSize(sizeHint()); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
        if (m_closed)
            m_closed();
    }

private:
    std::function<void()> m_closed;
};

namespace {

FeedbackWindowController::Services applicationServices()
{
    return {
        .formServices = [] {
            return FeedbackFormModel::Services {
                .preferences = UserDefaults::standard(),
                .isReportingClientRunning = [] { return ReportingClient::shared().isEnabled(); },
                .hasReportingEndpoint = CrashReporter::resolvedReportingEndpoint().has_value(),
                .sendFeedback = &CrashReporter::captureUserFeedback,
                .mailto = &MailtoHandler::desktop(),
                .supportAddress = SupportContact::supportAddress(),
                .copyToClipboard = &SupportContact::copyAddressToClipboard,
            };
        },
        .chooseImages = {},
        .executor = &MainExecutor::shared(),
        .reduceMotion = [] { return MotionPreferences::shared().reduceMotion(); },
    };
}

}

FeedbackWindowController& FeedbackWindowController::shared()
{
    // Never destroyed: its window must not outlive the application object, which goes first at exit.
    static auto* controller = new FeedbackWindowController(applicationServices());
    return *controller;
}

FeedbackWindowController::FeedbackWindowController(Services services)
    : m_services(std::move(services))
{
}

FeedbackWindowController::~FeedbackWindowController() = default;

QWidget* FeedbackWindowController::window() const
{
    return m_isOpen ? m_window.get() : nullptr;
}

void FeedbackWindowController::show(const FeedbackDiagnostics::Sources& screenRecorder)
{
    auto model = std::make_unique<FeedbackFormModel>(FeedbackDiagnostics::current(screenRecorder), m_services.formServices());
    auto* form = new FeedbackView(std::move(model), [this] { close(); }, m_services.chooseImages);
    form->setRefitHandler([this, form = QPointer(form)] {
        // On the next turn, once the form has laid out what changed.
        if (m_services.executor)
            m_services.executor->post([this, form] {
                if (form && form == m_form)
                    refit();
            });
    });
    m_form = form;
    if (m_window && m_isOpen && m_window->isVisible()) {
        const QPoint topLeft = m_window->geometry().topLeft();
        m_window->setForm(form);
        m_window->fit();
        m_window->move(topLeft);
    } else {
        m_window = std::make_unique<Window>([this] { m_isOpen = false; });
        m_window->setForm(form);
        m_window->fit();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
        m_isOpen = true;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FeedbackWindowController::close()
{
    if (m_window)
        m_window->close();
}

void FeedbackWindowController::refit()
{
    if (!m_window || !m_isOpen)
        return;
    if (m_form && m_form->layout())
        m_form->layout()->activate();
    m_window->layout()->activate();
    const QSize size = m_window->sizeHint();
    if (size.width() <= 0 || size.height() <= 0 || size == m_window->size())
        return;
    const QRect target(m_window->geometry().topLeft(), size);
    if (m_services.reduceMotion && m_services.reduceMotion()) {
        m_window->fit();
        m_window->move(target.topLeft());
        return;
    }
    // The size is released for the animation and fixed again at its end.
    m_window->setMinimumSize(0, 0);
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* animation = new QPropertyAnimation(m_window.get(), "geometry", m_window.get());
    animation->setDuration(200);
    animation->setEndValue(target);
    QObject::connect(animation, &QAbstractAnimation::finished, m_window.get(), [window = m_window.get()] { window->fit(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}
