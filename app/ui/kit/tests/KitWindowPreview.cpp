// A program for looking at the kit's windows by hand under an X server: it shows them as the
// application's windows would use them, for driving with the pointer and taking screenshots. Not a
// test and not installed.
#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <iostream>
#include <string_view>
#include <vector>

namespace kestrovane {
namespace {

// A floating bar's pill, drawn inside its clear window.
class Pill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.fillPath(DSShapes::capsule(bounds), DS::Colors::toQColor(DS::Glass::Floating::strongTint));
        DSShapes::strokeInside(painter, bounds, bounds.height() / 2, DS::Glass::Floating::edgeStroke, 1);
    }
};

QWidget* editorWindow()
{
    auto* window = new QWidget;
    window->setObjectName("previewEditor");
    window->resize(720, 420);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new TitlebarWindowDragView;
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->addWidget(new NativeWindowControls(nullptr, QStringLiteral("previewEditorClose")), 0, Qt::AlignVCenter);
    auto* title = new QLabel("Demo.kestrovane");
    title->setTextFormat(Qt::PlainText);
    title->setFont(DS::Typography::windowTitle());
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addStretch();
    row->addWidget(title);
    row->addStretch();
    row->addSpacing(54);
    column->addWidget(header);
    auto* canvas = new QLabel("Drag the header to move the window; drag an edge to resize it.");
    canvas->setAlignment(Qt::AlignCenter);
    canvas->setStyleSheet("background: #0c0c0e; color: #8e8e93;");
    column->addWidget(canvas, 1);
    WindowConfigurator::applyEditor(*window, false, QPointF(40, 40));
    return window;
}

// A floating bar of the widgets, each control publishing its region, dragged by the rest.
Pill* floatingBar(const char* name, QMargins margins, const std::vector<QWidget*>& items)
{
    auto* bar = new Pill;
    bar->setObjectName(name);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(margins);
    row->setSpacing(14);
    for (QWidget* item : items) {
        if (!item) {
            row->addStretch();
            continue;
        }
        row->addWidget(item);
        if (qobject_cast<QPushButton*>(item))
            floatingBarControlRegion(*item);
    }
    floatingBarDragSurface(*bar);
    return bar;
}

QPushButton* control(const char* title, QSize size)
{
    auto* button = new QPushButton(title);
    button->setObjectName(QString("preview_") + title);
    button->setFixedSize(size);
    return button;
}

QWidget* floatingToolbar()
{
    std::vector<QWidget*> controls;
    for (const char* title : { "Display", "Window", "Area", "Record" })
        controls.push_back(control(title, { 96, 40 }));
    auto* bar = floatingBar("previewToolbar", { 16, 13, 16, 13 }, controls);
    WindowConfigurator::applyFloatingToolbar(*bar, { 520, 66 });
    return bar;
}

QWidget* recordingOverlay()
{
    auto* time = new QLabel("00:12");
    time->setFont(DS::Typography::controlValue());
    auto* bar = floatingBar("previewOverlay", { 16, 10, 16, 10 }, { time, nullptr, control("Stop", { 80, 36 }) });
    WindowConfigurator::applyRecordingOverlay(*bar, { 800, 40 });
    return bar;
}

}
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kestrovane::KestrovaneAppearance::applyToApplication();
    const std::string_view what = argc > 1 ? argv[1] : "chrome";
    if (what != "chrome") {
        std::cerr << "usage: kv_ui_kit_window_preview [chrome]\n";
        return 2;
    }
    for (QWidget* window : { kestrovane::editorWindow(), kestrovane::floatingToolbar(), kestrovane::recordingOverlay() })
        window->show();
    return QApplication::exec();
}
