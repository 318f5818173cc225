// Loaded into the application under test through Qt's generic plugin mechanism
// (QT_QPA_GENERIC_PLUGINS=kvjourney): it answers a journey's questions about the widgets on screen,
// found by their objectNames, over a local socket named by KV_JOURNEY_DRIVER_SOCKET. It reports what it
// sees and nothing else: every action a journey takes goes through the X server as a person's would.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QWidget>

namespace kestrovane::journeyDriverPlugin {

namespace {

QJsonObject describe(const QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    QJsonObject description { { "objectName", widget.objectName() }, { "className", widget.metaObject()->className() },
        { "visible", widget.isVisible() }, { "enabled", widget.isEnabled() }, { "x", origin.x() }, { "y", origin.y() },
        { "width", widget.width() }, { "height", widget.height() }, { "window", widget.window()->objectName() },
        { "windowTitle", widget.window()->windowTitle() }, { "accessibleName", widget.accessibleName() }, { "toolTip", widget.toolTip() },
        { "windowId", static_cast<qint64>(widget.window()->internalWinId()) }, { "inWindowX", widget.mapTo(widget.window(), QPoint(0, 0)).x() },
        { "inWindowY", widget.mapTo(widget.window(), QPoint(0, 0)).y() } };
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        description["text"] = button->text();
        description["checked"] = button->isChecked();
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        description["text"] = label->text();
    } else if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        description["text"] = field->text();
    }
    // What assistive technology reads of it: its painted texts reach a person this way too.
    if (auto* element = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget))) {
        description["accessibleName"] = element->text(QAccessible::Name);
        description["accessibleValue"] = element->text(QAccessible::Value);
    }
    // The texts the widget shows through its labels, as a person reads them.
    QJsonArray texts;
    for (const auto* label : widget.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.push_back(label->text());
    }
    description["texts"] = texts;
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(&widget)) {
        description["value"] = slider->value();
        description["minimum"] = slider->minimum();
        description["maximum"] = slider->maximum();
    }
    return description;
}

QJsonObject describe(const QMenu& menu, const QAction& action)
{
    const QRect area = menu.actionGeometry(const_cast<QAction*>(&action));
    const QPoint origin = menu.mapToGlobal(area.topLeft());
    return { { "objectName", action.objectName() }, { "className", "QAction" }, { "visible", true }, { "enabled", action.isEnabled() },
        { "x", origin.x() }, { "y", origin.y() }, { "width", area.width() }, { "height", area.height() }, { "window", menu.objectName() },
        { "text", action.text() }, { "accessibleName", action.text() }, { "accessibleValue", "" }, { "texts", QJsonArray() } };
}

// Widgets shown on screen: visible, in a visible window.
QList<QWidget*> shownWidgets()
{
    QList<QWidget*> shown;
    for (auto* widget : QApplication::allWidgets()) {
        if (widget->isVisible() && widget->window()->isVisible())
            shown.push_back(widget);
    }
    return shown;
}

// The items of the shown menus whose text, without its mnemonic marks, is the one asked: a menu's
// items are actions, not widgets, so they are described by where the menu draws them.
QJsonArray menuItems(const QString& text)
{
    QJsonArray found;
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu || !menu->isVisible())
            continue;
        for (auto* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible() || QString(action->text()).remove('&') != text)
                continue;
            const QRect area = menu->actionGeometry(action);
            const QPoint origin = menu->mapToGlobal(area.topLeft());
            found.push_back(QJsonObject { { "objectName", action->objectName() }, { "className", "QAction" }, { "text", action->text() },
                { "enabled", action->isEnabled() }, { "x", origin.x() }, { "y", origin.y() }, { "width", area.width() }, { "height", area.height() },
                { "window", menu->objectName() } });
        }
    }
    return found;
}

QJsonObject answer(const QJsonObject& request)
{
    const QString command = request["command"].toString();
    QJsonArray found;
    if (command == "windows") {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                found.push_back(describe(*widget));
        }
    } else if (command == "find") {
        const QString name = request["name"].toString();
        for (auto* widget : shownWidgets()) {
            if (widget->objectName() == name)
                found.push_back(describe(*widget));
            // The items of an open menu, which a person chooses as they choose a button.
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                for (auto* action : menu->actions()) {
                    if (action->objectName() == name && action->isVisible())
                        found.push_back(describe(*menu, *action));
                }
            }
        }
    } else if (command == "menuItem") {
        found = menuItems(request["text"].toString());
    } else if (command == "names") {
        for (auto* widget : shownWidgets()) {
            if (!widget->objectName().isEmpty())
                found.push_back(widget->objectName());
        }
    } else {
        return { { "error", "unknown command: " + command } };
    }
    return { { "widgets", found } };
}

class Driver final : public QObject {
public:
    explicit Driver(const QString& socketPath)
    {
        QLocalServer::removeServer(socketPath);
        connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
        if (!m_server.listen(socketPath))
            qWarning("journey driver: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(m_server.errorString()));
    }

private:
    void accept()
    {
        while (auto* client = m_server.nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [client] {
                while (client->canReadLine()) {
                    const auto request = QJsonDocument::fromJson(client->readLine()).object();
                    client->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) + '\n');
                }
            });
        }
    }

    QLocalServer m_server;
};

}

class JourneyDriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "JourneyDriverPlugin.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        const QString socketPath = qEnvironmentVariable("KV_JOURNEY_DRIVER_SOCKET");
        if (key != "kvjourney" || socketPath.isEmpty())
            return nullptr;
        return new journeyDriverPlugin::Driver(socketPath);
    }
};

}

#include "JourneyDriverPlugin.moc"
