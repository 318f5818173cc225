#pragma once

#include <QMimeData>

#include <memory>

namespace kestrovane {

class ScreenshotClipboardDataProvider;

// A promised copy of a preview card's image as clipboard content: it advertises PNG, TIFF, the file's
// URL and the file managers' entry, and asks the provider for the data only when a receiver reads a
// type. The clipboard serves requests on the GUI thread, which waits while a preparation finishes.
class ScreenshotClipboardMimeData final : public QMimeData {
public:
    explicit ScreenshotClipboardMimeData(std::shared_ptr<ScreenshotClipboardDataProvider>);

    QStringList formats() const override;
    bool hasFormat(const QString&) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override;

private:
    std::shared_ptr<ScreenshotClipboardDataProvider> m_provider;
    QStringList m_formats;
};

}
