#include "app/ui/editor/captions/CaptionModelSetupView.h"

#include "app/model/captions/TranscriptionModelTexts.h"
#include "app/transcription/models/TranscriptionModelStore.h"
#include "app/ui/editor/captions/CaptionProminentButton.h"
#include "app/ui/editor/captions/CaptionSecondaryLink.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/InspectorHelpTextStyle.h"
#include "app/ui/kit/DesignSystem/Components/WhisperModelPanel.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/text/ByteCountFormatter.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>

#include <algorithm>

namespace kestrovane {

CaptionModelSetupView::CaptionModelSetupView(std::shared_ptr<TranscriptionModelStore> models, ModelFilePanel panel, QWidget* parent)
    : QWidget(parent)
    , m_models(std::move(models))
    , m_panel(std::move(panel))
    , m_column(new QVBoxLayout(this))
    , m_refresh(*this, [this] { rebuild(); })
{
    setObjectName("inspectorCaptions_modelSetup");
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_connection = m_models->objectWillChange().connect([this] { m_refresh.schedule(); });
    rebuild();
}

QString CaptionModelSetupView::helpText() const
{
    const auto& localizer = Localizer::shared();
    if (const auto builtIn = m_models->builtInModelID()) {
        const auto entries = m_models->entries();
        const auto entry = std::ranges::find(entries, *builtIn, &TranscriptionModelEntry::id);
        const std::string name = entry != entries.end() ? entry->displayName : *builtIn;
        return QString::fromStdString(
            fillPlaceholders(localizer.localizedString("Captions are made on this computer with the built-in %@ speech model."), { name }));
    }
    const std::string size = ByteCountFormatter {}.text(TranscriptionModelStore::recommended().byteCount);
    return QString::fromStdString(
        fillPlaceholders(localizer.localizedString("Captions are made on this computer after a one-time %@ download."), { size }));
}

void CaptionModelSetupView::rebuild()
{
    while (auto* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* help = new QLabel(helpText());
    inspectorHelpTextStyle(*help);
    m_column->addWidget(help);
    if (const auto error = m_models->error()) {
        auto* notice = new DSInlineMessage(QString::fromStdString(displayMessage(*error)), "exclamationmark.circle", DS::Tone::warning);
        notice->setObjectName("inspectorCaptions_modelError");
        m_column->addWidget(notice);
    }
    const std::weak_ptr<TranscriptionModelStore> weakModels = m_models;
    const bool builtIn = m_models->builtInModelID().has_value();
    // A start while another operation runs is dropped by the store.
    m_column->addWidget(captionProminentButton(builtIn ? "Check again" : "Download Model", "inspectorCaptions_downloadModel", true, [weakModels] {
        if (const auto models = weakModels.lock())
            models->downloadRecommended();
    }));
    if (!builtIn) {
        auto* link = new CaptionSecondaryLink("Choose Model File\u2026");
        link->setObjectName("inspectorCaptions_importModel");
        connect(link, &QAbstractButton::clicked, this, [this] { chooseModel(); });
        m_column->addWidget(link);
    }
    m_column->addStretch(1);
}

void CaptionModelSetupView::chooseModel()
{
    const std::weak_ptr<TranscriptionModelStore> weakModels = m_models;
    m_panel(m_window.data(), [weakModels](std::optional<Url> chosen) {
        if (const auto models = weakModels.lock(); models && chosen)
            models->importModel(*chosen);
    });
}

void CaptionModelSetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_window)
        m_window = window();
}

CaptionModelSetupView::ModelFilePanel CaptionModelSetupView::whisperModelFilePanel()
{
    return [](QWidget* window, std::function<void(std::optional<Url>)> chosen) {
        const auto selected = [chosen](QFileDialog& dialog) {
            const auto files = dialog.selectedFiles();
            chosen(files.isEmpty() ? std::nullopt : std::optional(Url::fileUrl(files.front().toStdString())));
        };
        if (window) {
            QFileDialog* dialog = whisperModelPanel(window);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, selected] { selected(*dialog); });
            dialog->open();
            return;
        }
        const ExpectedModalAppHangScope::Entered modal(CrashReporter::expectedModalScope());
        std::unique_ptr<QFileDialog> dialog(whisperModelPanel(nullptr));
        if (dialog->exec() == QDialog::Accepted)
            selected(*dialog);
    };
}

}
