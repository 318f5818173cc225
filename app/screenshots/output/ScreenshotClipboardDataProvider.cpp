#include "app/screenshots/output/ScreenshotClipboardDataProvider.h"

#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/MainExecutor.h"

#include <QUrl>

namespace kestrovane {

ScreenshotClipboardDataProvider::ScreenshotClipboardDataProvider(Values values, MainExecutor& mainExecutor, ReportFailure reportFailure)
    : m_values(std::move(values))
    , m_mainExecutor(mainExecutor)
    , m_reportFailure(std::move(reportFailure))
{
}

std::optional<std::vector<std::string>> ScreenshotClipboardDataProvider::makePasteboardItem() const
{
    if (m_values.lease) {
        try {
            m_values.lease->requireReadyForNewOperation();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::vector<std::string> { pngType, tiffType, fileURLType };
}

std::optional<std::string> ScreenshotClipboardDataProvider::provideData(std::string_view type)
{
    const bool known = type == pngType || type == tiffType || type == fileURLType;
    if (!known)
        return std::nullopt;
    EditorClipboardPayload prepared;
    try {
        prepared = payload();
    } catch (...) {
        m_mainExecutor.post([report = m_reportFailure, error = std::current_exception()] {
            if (report)
                report(HandledDiagnostics::ScreenshotOperation::clipboardCopy, error);
        });
        return std::nullopt;
    }
    if (type == pngType)
        return std::move(prepared.pngData);
    if (type == tiffType)
        return prepared.tiffData;
    return QUrl::fromLocalFile(QString::fromStdString(prepared.fileURL.string())).toEncoded().toStdString();
}

EditorClipboardPayload ScreenshotClipboardDataProvider::payload()
{
    if (m_values.lease)
        m_values.lease->requireReadyForNewOperation();
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_cachedPayload || m_cachedError || !m_isPreparingPayload; });
        if (m_cachedPayload)
            return *m_cachedPayload;
        if (m_cachedError)
            std::rethrow_exception(m_cachedError);
        m_isPreparingPayload = true;
        ++m_preparations;
    }
    try {
        const auto resolved = ScreenshotClipboardPayloadFactory::resolveSourcePreferredImage(m_values.fallbackImage, m_values.sourceImageURL);
        auto prepared = ScreenshotClipboardPayloadFactory::make(ScreenshotClipboardPayloadFactory::trimmed(resolved),
            { .sourcePixelScale = m_values.sourcePixelScale,
                .filenameBase = m_values.filenameBase,
                .temporaryDirectory = m_values.temporaryDirectory,
                .now = m_values.now,
                .lease = m_values.lease });
        std::lock_guard lock(m_mutex);
        m_cachedPayload = prepared;
        m_isPreparingPayload = false;
        m_condition.notify_all();
        return prepared;
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_cachedError = std::current_exception();
        m_isPreparingPayload = false;
        m_condition.notify_all();
        throw;
    }
}

int ScreenshotClipboardDataProvider::preparationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_preparations;
}

}
