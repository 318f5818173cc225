#include "services/ocr/service/tests/RenderedText.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <stdexcept>

namespace kestrovane::test {

namespace {

void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "kv_ocr_service_tests";
    static char* argv[] = { name, nullptr };
    // Nothing is shown: a run by hand needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: fonts stay cached until then.
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    (void)application;
}

}

std::vector<std::uint8_t> renderedTextPng(QSize size, const std::vector<std::string>& lines, int pixelSize)
{
    ensureGuiApplication();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int lineHeight = pixelSize * 3 / 2;
        for (std::size_t index = 0; index < lines.size(); ++index)
            painter.drawText(pixelSize, lineHeight * static_cast<int>(index + 1), QString::fromStdString(lines[index]));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("the rendered text could not be written as PNG");
    return { bytes.begin(), bytes.end() };
}

}
