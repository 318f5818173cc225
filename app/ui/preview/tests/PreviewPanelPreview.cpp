// A program for looking at the preview panel by hand under an X server: one card with a picture and a
// button in the floating panel, with no recovery lease to wait for. A click on the button, a drag's
// start and its end are written to standard output. Not a test and not installed.
#include "app/ui/preview/DraggableScreenshotPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QDrag>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

#include <iostream>

namespace kestrovane {
namespace {

QImage pictureOfACapture()
{
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 900);
    gradient.setColorAt(0, QColor(40, 110, 200));
    gradient.setColorAt(1, QColor(230, 120, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont("DejaVu Sans", 120, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, "Capture");
    return image;
}

QWidget* card(const QImage& picture)
{
    auto* view = new QWidget;
    view->setObjectName("screenshotPreview_card");
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* thumbnail = new QLabel;
    thumbnail->setObjectName("screenshotPreview_thumbnail");
    thumbnail->setPixmap(QPixmap::fromImage(picture.scaled(276, 156, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(thumbnail);
    auto* button = new QPushButton("Close");
    button->setObjectName("screenshotPreview_close");
    QObject::connect(button, &QPushButton::clicked, [] { std::cout << "clicked: Close" << std::endl; });
    layout->addWidget(button);
    return view;
}

}
}

int main(int argc, char** argv)
{
    using namespace kestrovane;
    QApplication application(argc, argv);
    const QImage picture = pictureOfACapture();
    DraggableScreenshotPanel panel(QRect(1200, 700, 300, 220), [](QDrag& drag) {
        std::cout << "drag started: " << drag.mimeData()->formats().join(", ").toStdString() << std::endl;
        const auto action = DraggableScreenshotPanel::runPlatformDrag(drag);
        std::cout << "drag ended: " << (action == Qt::IgnoreAction ? "refused" : "dropped") << std::endl;
        return action;
    });
    panel.sharedRecoveryProcessLease = nullptr;
    panel.dragEntryID = Uuid::random();
    panel.dragCGImage = std::make_shared<QImage>(picture);
    panel.dragSourcePixelScale = 2;
    panel.onDragCompleted = [](const std::optional<Uuid>&) { std::cout << "drag accepted" << std::endl; };
    panel.setContentView(card(picture));
    panel.show();
    return application.exec();
}
