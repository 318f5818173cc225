#include "app/shell/QtWindowSystem.h"

#include "app/state/AppWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>

namespace kestrovane {

class QtWindowSystem::Window final : public AppWindow {
public:
    explicit Window(QWidget& widget) : m_widget(&widget) { }

    std::string identifier() const override { return m_widget ? m_widget->objectName().toStdString() : std::string(); }
    bool isVisible() const override { return m_widget && m_widget->isVisible(); }
    bool isMiniaturized() const override { return m_widget && (m_widget->windowState() & Qt::WindowMinimized); }
    void close() override
    {
        if (m_widget)
            m_widget->close();
    }

    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

QWidget* QtWindowSystem::widget(const AppWindow& window)
{
    const auto* ours = dynamic_cast<const Window*>(&window);
    return ours ? ours->widget() : nullptr;
}

QtWindowSystem::QtWindowSystem()
{
    qApp->installEventFilter(this);
}

QtWindowSystem::~QtWindowSystem()
{
    qApp->removeEventFilter(this);
}

std::shared_ptr<AppWindow> QtWindowSystem::window(QWidget& widget) const
{
    auto& entry = m_windows[&widget];
    if (!entry) {
        entry = std::make_shared<Window>(widget);
        QObject::connect(&widget, &QObject::destroyed, this, [this, key = &widget] { m_windows.erase(key); });
    }
    return entry;
}

bool QtWindowSystem::isApplicationWindow(const QWidget& widget) const
{
    const auto type = widget.windowType();
    return widget.isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
        && !m_closed.contains(&widget);
}

std::vector<std::shared_ptr<AppWindow>> QtWindowSystem::windows() const
{
    // Qt keeps its native windows newest first; a widget not shown yet has none and comes last.
    const auto native = QGuiApplication::allWindows();
    auto creationRank = [&](const QWidget* widget) {
        const auto handle = widget->windowHandle();
        const auto index = handle ? native.indexOf(handle) : -1;
        return index < 0 ? native.size() : native.size() - 1 - index;
    };
    auto widgets = QApplication::topLevelWidgets();
    widgets.removeIf([&](const QWidget* widget) { return !isApplicationWindow(*widget); });
    std::stable_sort(widgets.begin(), widgets.end(), [&](const QWidget* left, const QWidget* right) { return creationRank(left) < creationRank(right); });
    std::vector<std::shared_ptr<AppWindow>> result;
    for (auto* widget : widgets)
        result.push_back(window(*widget));
    return result;
}

std::shared_ptr<AppWindow> QtWindowSystem::keyWindow() const
{
    auto* focused = QGuiApplication::focusWindow();
    if (!focused)
        return nullptr;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == focused && isApplicationWindow(*widget))
            return window(*widget);
    }
    return nullptr;
}

bool QtWindowSystem::eventFilter(QObject* object, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::Close && type != QEvent::Hide && type != QEvent::Show)
        return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return false;
    if (type == QEvent::Close) {
        // The filter sees the close before the widget may refuse it; only a hide that follows in the
        // same turn makes it a closed window.
        if (m_closing.insert(widget).second)
            QObject::connect(widget, &QObject::destroyed, this, [this, widget] { forget(widget); });
        QMetaObject::invokeMethod(this, [this, widget] { m_closing.erase(widget); }, Qt::QueuedConnection);
    } else if (type == QEvent::Hide) {
        if (m_closing.erase(widget))
            m_closed.insert(widget);
    } else {
        m_closed.erase(widget);
    }
    return false;
}

void QtWindowSystem::forget(const QWidget* widget)
{
    m_closing.erase(widget);
    m_closed.erase(widget);
}

}
