#pragma once

#include "app/diagnostics/feedback/FeedbackFormModel.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;

namespace kestrovane {

class DSButton;
class DSTextAreaField;
class FeedbackAttachButton;
class DSTextInputField;
class LiquidToggle;
class MainExecutor;

// The feedback form: its own title bar with the window's buttons, the category, the message, the
// e-mail address, whether app details go with it, one image, the notice while the report cannot be
// sent, the status line, and "Email support", "Cancel" and "Send". A view of its model. Main thread only.
class FeedbackView final : public QWidget {
public:
    static constexpr int formWidth = 430;

    // Asks the user for image files; answers the chosen files (none when cancelled) once, on the main
    // thread. Window-modal on the window when there is one, else application-modal.
    using ChooseImages = std::function<void(QWidget* window, std::function<void(std::vector<std::filesystem::path>)> done)>;

    FeedbackView(std::unique_ptr<FeedbackFormModel>, std::function<void()> onClose, ChooseImages = {}, QWidget* parent = nullptr);
    ~FeedbackView() override;

    FeedbackFormModel& model() const { return *m_model; }
    // Told whenever the window should fit the form again.
    void setRefitHandler(std::function<void()>);
    // Opens the image panel, as "Attach Image…" does.
    void selectAttachments();

    // The toolkit's file dialog for image types.
    static void chooseImagesWithDialog(QWidget* window, std::function<void(std::vector<std::filesystem::path>)> done);

private:
    QWidget* makeTitlebar();
    QWidget* makeDiagnosticsRow();
    QWidget* makeFooter();
    void refresh();
    void rebuildAttachments();
    QWidget* attachmentRow(const FeedbackAttachment&);

    std::unique_ptr<FeedbackFormModel> m_model;
    std::function<void()> m_onClose;
    ChooseImages m_chooseImages;
    DSTextAreaField* m_message = nullptr;
    DSTextInputField* m_email = nullptr;
    LiquidToggle* m_diagnostics = nullptr;
    FeedbackAttachButton* m_attach = nullptr;
    QWidget* m_attachmentList = nullptr;
    QBoxLayout* m_attachmentLayout = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QWidget* m_statusHolder = nullptr;
    DSButton* m_emailSupport = nullptr;
    DSButton* m_send = nullptr;
    std::size_t m_shownAttachments = static_cast<std::size_t>(-1);
    std::optional<FeedbackFormModel::StatusMessage> m_shownStatus;
    Connection m_modelChange;
    Connection m_refit;
};

}
