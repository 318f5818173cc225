#include "app/ui/export/ExportView.h"
#include "app/ui/export/ExportViewPanelWidgets.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/export/ExportCompletedActionsRow.h"
#include "app/ui/export/ExportCompletedStatusCard.h"
#include "app/ui/export/ExportPreviewBox.h"
#include "app/ui/export/ExportPreviewRequest.h"
#include "app/ui/export/ExportProgressCard.h"
#include "app/ui/export/ExportRecoveryWarningView.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/settings/ExportImageOutputSection.h"
#include "app/ui/export/settings/ExportVideoOutputSection.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrovane {

namespace {

// A larger estimate of a video or GIF is drawn as a warning.
constexpr std::int64_t largeExportBytes = 200'000'000;

struct FormatEntry {
    ExportFormat format;
    std::string_view label;
    std::string_view identifierSuffix;
};
constexpr FormatEntry formatEntries[] = {
    { ExportFormat::mp4, "MP4", "mp4" },
    { ExportFormat::gif, "GIF", "gif" },
    { ExportFormat::png, "PNG", "png" },
    { ExportFormat::jpeg, "JPEG", "jpeg" },
};

const FormatEntry& entryOf(ExportFormat format)
{
    for (const auto& entry : formatEntries) {
        if (entry.format == format)
            return entry;
    }
    return formatEntries[0];
}


}

std::vector<ExportFormat> ExportView::availableFormats() const
{
    if (m_viewModel->project->mediaKind == MediaKind::screenshot)
        return { ExportFormat::png, ExportFormat::jpeg };
    return { ExportFormat::mp4, ExportFormat::gif };
}

QString ExportView::primaryActionTitle() const
{
    const auto label = entryOf(*m_viewModel->exports().exportFormat()).label;
    return QString::fromStdString(fillPlaceholders(Localizer::shared().localizedString("Export %@"), { label }));
}

double ExportView::previewAspect() const
{
    const auto& picture = m_controller->state().thumbnailImage;
    std::optional<Size> pictureSize;
    if (picture && !picture->isNull())
        pictureSize = Size { static_cast<double>(picture->width()), static_cast<double>(picture->height()) };
    return ExportPreviewRequest::previewAspect(pictureSize, *m_viewModel->look().exportPreset(), *m_viewModel->sourcePixelSize);
}

bool ExportView::isLargeEstimate(ExportFormat format, const std::optional<ExportEncoding::IntegerRange>& range)
{
    return range && (format == ExportFormat::mp4 || format == ExportFormat::gif) && range->upper > largeExportBytes;
}

bool ExportView::isScreenshotProject() const
{
    return m_viewModel->project->mediaKind == MediaKind::screenshot;
}

void ExportView::buildPanels()
{
    m_widgets = std::make_unique<PanelWidgets>();
    settingsContent(panelContent(ExportSheetPanel::settings));
    exportingContent(panelContent(ExportSheetPanel::exporting));
    auto& completed = panelContent(ExportSheetPanel::completed);
    if (isScreenshotProject()) {
        m_widgets->completedPreview = new ExportPreviewBox;
        completed.layout()->addWidget(previewBlock(*m_widgets->completedPreview));
    }
    m_widgets->completedBody = new QWidget;
    DS::column(16, m_widgets->completedBody);
    completed.layout()->addWidget(m_widgets->completedBody);
}

// The summary (format and estimate), the notices, and the primary button at the trailing edge.
void ExportView::settingsContent(QWidget& panel)
{
    auto* layout = static_cast<QVBoxLayout*>(panel.layout());
    layout->addWidget(exportSummaryBlock());
    m_widgets->outputSlot = new QWidget;
    DS::column(0, m_widgets->outputSlot);
    layout->addWidget(m_widgets->outputSlot);
    m_widgets->notices = new QWidget;
    DS::column(16, m_widgets->notices);
    m_widgets->notices->hide();
    layout->addWidget(m_widgets->notices);
    auto* buttons = new QWidget;
    auto* row = DS::row(0, buttons);
    row->addStretch(1);
    row->addWidget(primaryButton(), 0, Qt::AlignVCenter);
    layout->addWidget(buttons);
}

QWidget* ExportView::exportSummaryBlock()
{
    auto* block = new QWidget;
    auto* row = DS::row(10, block);
    row->addWidget(formatControl(), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addStretch(1);
    row->addWidget(estimatedSizeText(), 0, Qt::AlignVCenter);
    return block;
}

QWidget* ExportView::formatControl()
{
    std::vector<LiquidSegmentedItem<ExportFormat>> items;
    for (const ExportFormat format : availableFormats()) {
        const auto& entry = entryOf(format);
        items.push_back({ format, std::string(entry.label), "exportSheet_format_" + std::string(entry.identifierSuffix) });
    }
    const std::weak_ptr<EditorViewModel> model = m_viewModel;
    auto* control = new LiquidSegmentedControl<ExportFormat>(std::move(items),
        { [model] { return model.lock() ? *model.lock()->exports().exportFormat() : ExportFormat::mp4; },
            [model](ExportFormat format) {
                if (auto live = model.lock())
                    live->exports().exportFormat().set(format);
            } },
        LiquidSegmentedSize::tab, { .haptics = nullptr, .motion = m_motion, .executor = nullptr, .contrast = nullptr });
    control->setObjectName("exportSheet_format");
    control->setFixedWidth(148);
    m_widgets->formatControl = control;
    return control;
}

QWidget* ExportView::estimatedSizeText()
{
    auto* estimate = new QWidget;
    estimate->setObjectName("exportSheet_estimatedSize");
    auto* row = DS::row(4, estimate);
    m_widgets->estimateSymbol = new QLabel(estimate);
    m_widgets->estimateText = new DSTabularDigitsLabel({}, DS::Typography::caption(), DS::Colors::resolved(DS::Colors::System::secondaryLabel), estimate);
    m_widgets->estimateText->setObjectName("exportSheet_estimatedSizeText");
    row->addWidget(m_widgets->estimateSymbol, 0, Qt::AlignVCenter);
    row->addWidget(m_widgets->estimateText, 0, Qt::AlignVCenter);
    m_widgets->estimate = estimate;
    return estimate;
}

QWidget* ExportView::primaryButton()
{
    auto* button = new DSButton(DSProminentButtonStyle { .minHeight = 36, .cornerRadius = 12 });
    button->setObjectName("exportSheet_primary");
    button->setFocusPolicy(Qt::StrongFocus);
    const QColor labelColor = DSProminentButtonStyle::labelColor();
    auto* content = new QWidget;
    auto* row = DS::row(8, content);
    QFont symbolFont = DS::Typography::caption();
    symbolFont.setWeight(QFont::DemiBold);
    row->addWidget(DS::symbolLabel("arrow.down.to.line", symbolFont, labelColor, content), 0, Qt::AlignVCenter);
    m_widgets->primaryTitle = DS::textLabel({}, DS::Typography::label(), labelColor, false, content);
    m_widgets->primaryTitle->setObjectName("exportSheet_primaryTitle");
    row->addWidget(m_widgets->primaryTitle, 0, Qt::AlignVCenter);
    button->setContent(content);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { m_controller->primaryAction(); });
    m_widgets->primary = button;
    return button;
}

void ExportView::exportingContent(QWidget& panel)
{
    if (isScreenshotProject()) {
        m_widgets->exportingPreview = new ExportPreviewBox;
        panel.layout()->addWidget(previewBlock(*m_widgets->exportingPreview));
    }
    m_widgets->progress = new ExportProgressCard({}, [this] { m_controller->cancelExport(); }, *m_motion);
    panel.layout()->addWidget(m_widgets->progress);
}

// The card, the warning when the export kept files, and the way out.
void ExportView::completedContent(const Url& url)
{
    auto* body = m_widgets->completedBody;
    for (auto* child : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    const auto& warning = m_controller->state().exportRecoveryWarning;
    body->layout()->addWidget(new ExportCompletedStatusCard(url));
    if (warning)
        body->layout()->addWidget(new ExportRecoveryWarningView(*warning, m_revealer));
    auto* actions = new ExportCompletedActionsRow(url,
        { .onDone = [this] {
             if (m_onDismiss)
                 m_onDismiss();
         },
            .onReveal = {},
            .onShare = {} },
        m_revealer, m_shareServices ? *m_shareServices : ExportShareServices::desktop());
    body->layout()->addWidget(actions);
    m_widgets->shownURL = url;
    m_widgets->shownWarning = warning;
}

// The preview centred in the panel's width.
QWidget* ExportView::previewBlock(ExportPreviewBox& preview)
{
    auto* block = new QWidget;
    auto* row = DS::row(0, block);
    row->addStretch(1);
    row->addWidget(&preview);
    row->addStretch(1);
    return block;
}

void ExportView::refreshPanels()
{
    const auto& state = m_controller->state();
    auto& exports = m_viewModel->exports();
    auto& widgets = *m_widgets;

    const ExportFormat format = *exports.exportFormat();
    if (widgets.shownFormat != format) {
        widgets.shownFormat = format;
        widgets.formatControl->refreshSelection();
    }
    refreshOutputSection();
    refreshEstimate();
    refreshNotices();
    widgets.primaryTitle->setText(primaryActionTitle());
    widgets.primary->setEnabled(!exports.exportLimitWarningMessage());

    const double aspect = previewAspect();
    for (auto* preview : { widgets.exportingPreview, widgets.completedPreview }) {
        if (preview)
            preview->setPicture(state.thumbnailImage, aspect);
    }
    widgets.progress->setFields({ .format = format, .progress = state.exportProgress,
        .isRetryingWithFallbackEncoder = state.isRetryingWithFallbackEncoder, .estimatedRemaining = state.estimatedRemaining });
    if (state.exportedURL && (widgets.shownURL != state.exportedURL || widgets.shownWarning != state.exportRecoveryWarning))
        completedContent(*state.exportedURL);
}

// A screenshot's one section, or the video's for its format; built anew only when the kind changes.
void ExportView::refreshOutputSection()
{
    auto& widgets = *m_widgets;
    const ExportFormat format = *m_viewModel->exports().exportFormat();
    const ExportFormat kind = isScreenshotProject() ? ExportFormat::png : format;
    if (widgets.output && widgets.outputFormat == kind) {
        widgets.output->refresh();
        return;
    }
    delete widgets.output;
    auto onManualEdit = [this](const std::set<VideoExportDefaultField>& fields) {
        m_viewModel->exports().markExportSheetSettingsEdited(fields, m_controller->state().videoDefaultsSessionID);
    };
    if (isScreenshotProject())
        widgets.output = new ExportImageOutputSection(m_viewModel, *m_motion);
    else if (format == ExportFormat::gif)
        widgets.output = new ExportGIFSettingsSection(m_viewModel, onManualEdit);
    else
        widgets.output = new ExportVideoOutputSection(m_viewModel, onManualEdit);
    widgets.outputFormat = kind;
    widgets.outputSlot->layout()->addWidget(widgets.output);
}

void ExportView::refreshEstimate()
{
    auto& exports = m_viewModel->exports();
    auto& widgets = *m_widgets;
    // Asked on every refresh while the sheet is up: the trials follow the settings shown, and one no
    // longer shown stops.
    if (*exports.showExportSheet())
        exports.refreshExportSizeTrials();
    const auto range = exports.estimatedFileSizeRange();
    const bool estimating = exports.isEstimatingFileSize();
    const auto text = estimating && range ? std::optional(Localizer::shared().localizedString(EditorExports::estimatingText))
                                          : EditorExports::formatEstimatedFileSize(range);
    widgets.estimate->setVisible(text.has_value());
    if (!text)
        return;
    const ExportFormat format = *exports.exportFormat();
    const bool large = !estimating && isLargeEstimate(format, range);
    const QColor color = DS::Colors::resolved(large ? DS::Colors::System::orange : DS::Colors::System::secondaryLabel);
    widgets.estimateSymbol->setVisible(large);
    if (large)
        widgets.estimateSymbol->setPixmap(DS::Icon::symbol("exclamationmark.triangle.fill", DS::Typography::caption(), color, devicePixelRatioF()));
    widgets.estimateText->setColor(color);
    widgets.estimateText->setText(QString::fromStdString(*text));
}

// Cancelled, error, limit warning, readiness, in that order; each only while it applies.
void ExportView::refreshNotices()
{
    const auto& state = m_controller->state();
    auto& exports = m_viewModel->exports();
    std::vector<ExportSheetNotice> notices;
    if (state.exportCancelled)
        notices.push_back({ "exportSheet_cancelled", Localizer::shared().localizedString("Export cancelled"), "xmark.circle", SheetInlineMessage::Style::neutral });
    if (state.exportError)
        notices.push_back({ "exportSheet_error", *state.exportError, "exclamationmark.triangle.fill", SheetInlineMessage::Style::error });
    if (auto limit = exports.exportLimitWarningMessage())
        notices.push_back({ "exportSheet_limitWarning", std::move(*limit), "exclamationmark.triangle.fill", SheetInlineMessage::Style::error });
    if (auto readiness = exports.exportReadinessNotice()) {
        notices.push_back({ "exportSheet_readinessWarning", std::move(readiness->message), std::move(readiness->systemImage),
            readiness->isWarning ? SheetInlineMessage::Style::warning : SheetInlineMessage::Style::info });
    }
    auto& widgets = *m_widgets;
    if (notices == widgets.shownNotices)
        return;
    for (auto* child : widgets.notices->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    for (const auto& notice : notices) {
        auto* message = new SheetInlineMessage(QString::fromStdString(notice.message), notice.symbol, notice.style);
        message->setObjectName(notice.identifier);
        widgets.notices->layout()->addWidget(message);
    }
    widgets.notices->setVisible(!notices.empty());
    widgets.shownNotices = std::move(notices);
}

}
