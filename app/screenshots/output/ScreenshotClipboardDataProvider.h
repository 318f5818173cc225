#pragma once

#include "app/editor/export/clipboard/EditorClipboardPayload.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"

#include <QImage>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class MainExecutor;
class SharedRecoveryProcessLease;

// The data behind one promised clipboard copy of a preview card's image: prepared once, on whichever
// thread asks first (a background job right after the copy, or the clipboard serving a receiver),
// and kept for every later request. A failure is kept as well: nothing retries. Any thread.
class ScreenshotClipboardDataProvider {
public:
    static constexpr const char* pngType = "image/png";
    static constexpr const char* tiffType = "image/tiff";
    // The file, as its URL.
    static constexpr const char* fileURLType = "text/uri-list";

    struct Values {
        // The card's full image, copied when the source file cannot be read.
        QImage fallbackImage;
        std::optional<Url> sourceImageURL;
        double sourcePixelScale = 1;
        std::optional<std::string> filenameBase;
        std::filesystem::path temporaryDirectory;
        // The time of the copy.
        Iso8601::Instant now;
        // When present, it must be ready for every preparation and every request.
        SharedRecoveryProcessLease* lease = nullptr;
    };
    using ReportFailure = std::function<void(HandledDiagnostics::ScreenshotOperation, const std::exception_ptr&)>;

    // A failed data request is reported through the main executor.
    ScreenshotClipboardDataProvider(Values, MainExecutor&, ReportFailure);
    ScreenshotClipboardDataProvider(const ScreenshotClipboardDataProvider&) = delete;
    ScreenshotClipboardDataProvider& operator=(const ScreenshotClipboardDataProvider&) = delete;

    // The types this provider promises, in order: PNG, TIFF, the file's URL. None while the lease is
    // not ready.
    std::optional<std::vector<std::string>> makePasteboardItem() const;
    // The bytes of one promised type; waits while another thread prepares. None for another type and
    // when the preparation failed; that failure is reported on the main thread, and shown nowhere.
    std::optional<std::string> provideData(std::string_view type);
    // Prepares at most once; throws the lease's error at once (never kept), or the kept failure.
    EditorClipboardPayload payload();

    // How many preparations ran: one at most.
    int preparationCount() const;

private:
    Values m_values;
    MainExecutor& m_mainExecutor;
    ReportFailure m_reportFailure;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::optional<EditorClipboardPayload> m_cachedPayload;
    std::exception_ptr m_cachedError;
    bool m_isPreparingPayload = false;
    int m_preparations = 0;
};

}
