#include "app/ui/export/ExportShareMenu.h"

#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuRowHover.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesktopPortal/DesktopPortalRequest.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

namespace {

const Log& shareLog()
{
    static const Log log("ExportShare");
    return log;
}

QString shareText(std::string_view english)
{
    return QString::fromStdString(Localizer::shared().localizedString(english));
}

// One entry: its title, with the menu's hover wash behind it.
class ShareRow final : public QAbstractButton {
public:
    ShareRow(const QString& title, const QString& identifier, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setObjectName(identifier);
        setAccessibleName(title);
        setFont(DS::Typography::label());
        setFixedHeight(30);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus())
            LiquidMenuRowHover::paint(painter, rect(), 1);
        painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
        painter.setFont(font());
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// The portal's "ah": a file descriptor open for reading only, for the portal to read the file by.
std::optional<QDBusUnixFileDescriptor> readOnlyDescriptor(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    QDBusUnixFileDescriptor shared(descriptor);
    ::close(descriptor);
    return shared;
}

QString parentWindowOf(const QWidget* widget)
{
    if (!widget || !widget->window())
        return {};
    return "x11:" + QString::number(widget->window()->winId(), 16);
}

}

ExportShareServices ExportShareServices::desktop()
{
    return {
        .setClipboard = {},
        .bus = QDBusConnection::sessionBus(),
        .mailProgram = QStandardPaths::findExecutable("xdg-email"),
        .startProgram = [](const QString& program, const QStringList& arguments) { return QProcess::startDetached(program, arguments); },
    };
}

ExportShareAvailability::ExportShareAvailability(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    probe("org.freedesktop.portal.Email", m_email);
    probe("org.freedesktop.portal.OpenURI", m_openURI);
}

// A portal that answers for its version offers its interface.
void ExportShareAvailability::probe(const char* interface, bool& answer)
{
    if (!m_bus.isConnected())
        return;
    auto call = QDBusMessage::createMethodCall(DesktopPortalRequest::service, DesktopPortalRequest::objectPath, "org.freedesktop.DBus.Properties", "Get");
    call << QString(interface) << QString("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [&answer](QDBusPendingCallWatcher* finished) {
        answer = !finished->isError();
        finished->deleteLater();
    });
}

ExportShareMenu::ExportShareMenu(QWidget& anchor, const Url& file, const ExportShareServices& services, const ExportShareAvailability& availability)
    : QWidget(nullptr)
    , m_path(file.standardizedPath())
    , m_url(file.standardizedFileUrl())
    , m_services(services)
    , m_anchor(&anchor)
{
    setObjectName("exportSheet_shareMenu");
    auto* column = DS::column(2, this);
    column->setContentsMargins(4, 6, 4, 6);
    struct Entry {
        const char* identifier;
        const char* title;
        bool offered;
        void (ExportShareMenu::*action)();
    };
    const Entry entries[] = {
        { "exportSheet_share_copyFile", "Copy File", true, &ExportShareMenu::copyFile },
        { "exportSheet_share_copyPath", "Copy Path", true, &ExportShareMenu::copyPath },
        { "exportSheet_share_email", "Send by Email…", availability.hasEmailPortal() || !services.mailProgram.isEmpty(), &ExportShareMenu::sendByEmail },
        { "exportSheet_share_openWith", "Open With…", availability.hasOpenURIPortal(), &ExportShareMenu::openWith },
    };
    for (const auto& entry : entries) {
        if (!entry.offered)
            continue;
        auto* row = new ShareRow(shareText(entry.title), entry.identifier, this);
        column->addWidget(row);
        m_entries << entry.identifier;
        QObject::connect(row, &QAbstractButton::clicked, this, [this, action = entry.action] {
            (this->*action)();
            dismiss();
        });
    }
    setFixedSize(static_cast<int>(menuWidth), column->sizeHint().height());
    m_popover = new DSPopover(anchor, this, menuWidth, [this] { dismiss(); });
    m_popover->show();
    m_popover->raise();
}

ExportShareMenu::~ExportShareMenu() = default;

QStringList ExportShareMenu::entries() const
{
    return m_entries;
}

void ExportShareMenu::choose(const QString& identifier)
{
    if (auto* row = findChild<QAbstractButton*>(identifier))
        row->click();
}

void ExportShareMenu::dismiss()
{
    if (m_popover) {
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    }
}

void ExportShareMenu::putOnClipboard(QMimeData* data)
{
    if (m_services.setClipboard)
        m_services.setClipboard(data);
    else
        QGuiApplication::clipboard()->setMimeData(data);
}

void ExportShareMenu::copyFile()
{
    auto* data = new QMimeData;
    const QUrl url(QString::fromStdString(m_url.string()));
    data->setUrls({ url });
    // What file managers of the GNOME family paste as a copied file.
    data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
    putOnClipboard(data);
}

void ExportShareMenu::copyPath()
{
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(m_path));
    putOnClipboard(data);
}

void ExportShareMenu::sendByEmail()
{
    const QString path = QString::fromStdString(m_path);
    auto byHelper = [services = m_services, path] {
        if (services.mailProgram.isEmpty() || !services.startProgram || !services.startProgram(services.mailProgram, { "--attach", path }))
            shareLog().error("Could not hand the file to a mail program", { privateField("path", path.toStdString()) });
    };
    const auto descriptor = readOnlyDescriptor(m_path);
    if (!descriptor || !m_services.bus.isConnected()) {
        byHelper();
        return;
    }
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QVariantMap options { { "attachment_fds", QVariant::fromValue(QList<QDBusUnixFileDescriptor> { *descriptor }) } };
    // A portal that does not take the file leaves it to the helper.
    startPortalRequest("org.freedesktop.portal.Email", "ComposeEmail", {}, std::move(options), [byHelper](const DesktopPortalRequest::Outcome& outcome) {
        if (!outcome.answered)
            byHelper();
    });
}

// The request lives until the portal answers, beyond the menu.
void ExportShareMenu::startPortalRequest(const QString& interface, const QString& method, const QVariantList& arguments, QVariantMap options,
    std::function<void(const DesktopPortalRequest::Outcome&)> done)
{
    auto self = std::make_shared<QPointer<DesktopPortalRequest>>();
    *self = new DesktopPortalRequest(m_services.bus, interface, method, parentWindowOf(m_anchor), arguments, std::move(options),
        [self, done = std::move(done)](DesktopPortalRequest::Outcome outcome) {
            done(outcome);
            if (*self)
                (*self)->deleteLater();
        },
        QCoreApplication::instance());
}

void ExportShareMenu::openWith()
{
    const auto descriptor = readOnlyDescriptor(m_path);
    if (!descriptor)
        return;
    startPortalRequest("org.freedesktop.portal.OpenURI", "OpenFile", { QVariant::fromValue(*descriptor) }, { { "ask", true } },
        [](const DesktopPortalRequest::Outcome& outcome) {
            if (!outcome.answered)
                shareLog().error("No application chooser answered", { publicField("error", outcome.error.toStdString()) });
        });
}

}
