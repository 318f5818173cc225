#include "app/diagnostics/feedback/MailtoHandler.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace kestrovane {

namespace {

class DesktopMailtoHandler final : public MailtoHandler {
public:
    bool hasHandler() const override
    {
        static constexpr int timeLimitMilliseconds = 2000;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto") });
        if (!query.waitForStarted(timeLimitMilliseconds))
            return false;
        if (!query.waitForFinished(timeLimitMilliseconds)) {
            query.kill();
            query.waitForFinished(timeLimitMilliseconds);
            return false;
        }
        return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
    }

    bool open(const std::string& url) override
    {
        const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
        return link.isValid() && QDesktopServices::openUrl(link);
    }
};

}

MailtoHandler& MailtoHandler::desktop()
{
    static DesktopMailtoHandler handler;
    return handler;
}

}
