#include "app/diagnostics/feedback/FeedbackView.h"

#include "app/diagnostics/feedback/FeedbackAppDetailsHelpIcon.h"
#include "app/diagnostics/feedback/FeedbackAttachButton.h"
#include "app/diagnostics/feedback/FeedbackAttachmentRemoveButton.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSTextAreaField.h"
#include "app/ui/kit/DesignSystem/Components/DSTextInputField.h"
#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/log/ExpectedModalAppHangScope.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace kestrovane {

namespace {

QColor surfaceColor()
{
    return DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::windowBackground, DS::Colors::accent(), 0));
}

QLabel* textLabel(const QString& text, const QFont& font, DS::Colors::System color)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::resolved(color));
    label->setPalette(palette);
    return label;
}

DSTextEntry entry(const char* label, const char* placeholder, const char* identifier, DSTextBinding binding)
{
    return DSTextEntry {
        .label = label,
        .placeholder = placeholder,
        .text = std::move(binding),
        .cornerRadius = 12,
        .font = DS::Typography::body(),
        .labelFont = DS::Typography::label(),
        .labelColor = DS::Colors::resolved(DS::Colors::System::secondaryLabel),
        .textColor = DS::Colors::resolved(DS::Colors::System::label),
        .placeholderColor = DS::Colors::resolved(DS::Colors::System::tertiaryLabel),
        .labelAccessibilityIdentifier = std::nullopt,
        .accessibilityIdentifier = QString::fromUtf8(identifier),
    };
}

SheetInlineMessage::Style sheetStyle(FeedbackFormModel::Style style)
{
    switch (style) {
    case FeedbackFormModel::Style::neutral:
        return SheetInlineMessage::Style::neutral;
    case FeedbackFormModel::Style::info:
        return SheetInlineMessage::Style::info;
    case FeedbackFormModel::Style::warning:
        return SheetInlineMessage::Style::warning;
    case FeedbackFormModel::Style::error:
        return SheetInlineMessage::Style::error;
    }
    return SheetInlineMessage::Style::neutral;
}

// Takes every widget out of the layout. They go later, not at once: one of them may be running the
// click that caused this (the remove button of an attachment row).
void clear(QLayout& layout)
{
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Replaces what a holder shows: one widget, or nothing (the holder then hides).
void showIn(QWidget& holder, QWidget* content)
{
    clear(*holder.layout());
    if (content)
        holder.layout()->addWidget(content);
    holder.setVisible(content != nullptr);
}

QWidget* holder()
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->hide();
    return widget;
}

std::string toStd(const QString& text)
{
    return text.toStdString();
}

}

FeedbackView::FeedbackView(std::unique_ptr<FeedbackFormModel> model, std::function<void()> onClose, ChooseImages chooseImages, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_onClose(std::move(onClose))
    , m_chooseImages(chooseImages ? std::move(chooseImages) : ChooseImages(&FeedbackView::chooseImagesWithDialog))
{
    setObjectName(QStringLiteral("feedback"));
    setFixedWidth(formWidth);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, surfaceColor());
    setPalette(background);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitlebar());

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 10, 24, 8);
    body->setSpacing(16);
    root->addLayout(body);

    auto* heading = textLabel(localizedText("Feedback type"), DS::Typography::body(), DS::Colors::System::secondaryLabel);
    heading->setWordWrap(true);
    body->addWidget(heading);

    std::vector<LiquidSegmentedItem<FeedbackCategory>> items;
    for (const FeedbackCategory category : allFeedbackCategories)
        items.push_back({ category, localizedTitleString(category), "feedback_category_" + std::string(rawValue(category)) });
    auto* picker = new LiquidSegmentedControl<FeedbackCategory>(std::move(items),
        { [this] { return m_model->category(); }, [this](FeedbackCategory category) { m_model->setCategory(category); } }, LiquidSegmentedSize::modeSwitch);
    picker->setObjectName(QStringLiteral("feedback_category"));
    body->addWidget(picker);

    m_message = new DSTextAreaField({ .entry = entry("Message", "Share what happened or what could be better.", "feedback_message",
                                          { [this] { return QString::fromStdString(m_model->message()); },
                                              [this](const QString& text) { m_model->setMessage(toStd(text)); } }),
        .height = 118,
        .hidePlaceholderWhileFocused = true });
    body->addWidget(m_message);

    m_email = new DSTextInputField({ .entry = entry("Email (optional)", "Email address", "feedback_email",
                                         { [this] { return QString::fromStdString(m_model->email()); },
                                             [this](const QString& text) { m_model->setEmail(toStd(text)); } }),
        .minHeight = 30,
        .isDisabled = false,
        .isSecure = false,
        .fieldAccessibilityLabel = std::nullopt });
    body->addWidget(m_email);

    body->addWidget(makeDiagnosticsRow());

    auto* attachmentHeader = new QHBoxLayout;
    attachmentHeader->setSpacing(12);
    attachmentHeader->addWidget(textLabel(localizedText("Image attachment"), DS::Typography::label(), DS::Colors::System::secondaryLabel));
    attachmentHeader->addStretch(1);
    m_attach = new FeedbackAttachButton;
    connect(m_attach, &QAbstractButton::clicked, this, [this] { selectAttachments(); });
    attachmentHeader->addWidget(m_attach);
    auto* attachments = new QVBoxLayout;
    attachments->setSpacing(10);
    attachments->addLayout(attachmentHeader);
    m_attachmentList = new QWidget;
    m_attachmentLayout = new QVBoxLayout(m_attachmentList);
    m_attachmentLayout->setContentsMargins(0, 0, 0, 0);
    m_attachmentLayout->setSpacing(8);
    attachments->addWidget(m_attachmentList);
    body->addLayout(attachments);

    m_notice = holder();
    body->addWidget(m_notice);
    m_statusHolder = holder();
    body->addWidget(m_statusHolder);
    body->addWidget(makeFooter());

    m_modelChange = m_model->changed().connect([self = QPointer(this)] {
        if (self)
            self->refresh();
    });
    refresh();
}

FeedbackView::~FeedbackView() = default;

void FeedbackView::setRefitHandler(std::function<void()> handler)
{
    m_refit = m_model->refitNeeded().connect(std::move(handler));
}

QWidget* FeedbackView::makeTitlebar()
{
    auto* leading = new QWidget;
    auto* controls = new NativeWindowControls(nullptr, QStringLiteral("feedback_close"), leading);
    controls->move(7, 0);
    // Over the window's close button: the window manager's own buttons are not drawn in a frameless
    // window, so this area is what closes it.
    auto* closeArea = new QPushButton(leading);
    closeArea->setObjectName(QStringLiteral("feedback_closeArea"));
    closeArea->setFlat(true);
    closeArea->setFocusPolicy(Qt::NoFocus);
    closeArea->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    closeArea->setFixedSize(22, 22);
    closeArea->move(0, (NativeWindowControls::placeholderSize.height() - 22) / 2);
    closeArea->setAccessibleName(QString());
    connect(closeArea, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    leading->setFixedSize(7 + NativeWindowControls::placeholderSize.width(), NativeWindowControls::placeholderSize.height());
    auto* header = new DSTitlebarHeader(
        {
            .title = localizedText("Send Feedback"),
            .safeAreaTop = 0,
            .titlebarHeight = 0,
            .metrics = { .topPadding = 12, .contentHeight = 36, .horizontalPadding = 12, .contentSpacing = 8, .leadingInset = 7, .titleHorizontalPadding = 120 },
            .titleFont = DS::Typography::windowTitle(),
            .titleColor = DS::Colors::resolved(DS::Colors::System::tertiaryLabel),
            .showsSeparator = false,
            .backgroundColor = surfaceColor(),
        },
        leading, nullptr);
    header->setObjectName(QStringLiteral("feedback_titlebar"));
    return header;
}

QWidget* FeedbackView::makeDiagnosticsRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(textLabel(localizedText("Include app details"), DS::Typography::label(), DS::Colors::System::secondaryLabel));
    title->addWidget(new FeedbackAppDetailsHelpIcon);
    layout->addLayout(title);
    layout->addStretch(1);
    m_diagnostics = new LiquidToggle({ [this] { return m_model->includesDiagnostics(); }, [this](bool on) { m_model->setIncludesDiagnostics(on); } });
    m_diagnostics->setObjectName(QStringLiteral("feedback_includeDiagnostics"));
    m_diagnostics->setAccessibleName(localizedText("Include app details"));
    layout->addWidget(m_diagnostics, 0, Qt::AlignRight);
    return row;
}

QWidget* FeedbackView::makeFooter()
{
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
    m_emailSupport = new DSButton(DSTextButtonStyle::regular(), localizedText("Email support"));
    m_emailSupport->setObjectName(QStringLiteral("feedback_emailSupport"));
    m_emailSupport->setEnabled(m_model->canEmailSupport());
    connect(m_emailSupport, &QAbstractButton::clicked, this, [this] { m_model->emailSupport(); });
    auto* cancel = new DSButton(DSTextButtonStyle::regular(), localizedText("Cancel"));
    cancel->setObjectName(QStringLiteral("feedback_cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    m_send = new DSButton(DSProminentButtonStyle {}, localizedText("Send"));
    m_send->setObjectName(QStringLiteral("feedback_send"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_model->submitFeedback(); });
    layout->addWidget(m_emailSupport);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(m_send);
    return footer;
}

void FeedbackView::refresh()
{
    const FeedbackFormModel& model = *m_model;
    if (m_message->editor()->toPlainText().toStdString() != model.message())
        m_message->reloadText();
    if (m_email->editor()->text().toStdString() != model.email())
        m_email->reloadText();
    m_diagnostics->update();
    m_attach->setVisible(model.attachments().empty());
    if (model.attachments().size() != m_shownAttachments)
        rebuildAttachments();

    const bool available = model.isReportingChannelAvailable();
    if (available) {
        showIn(*m_notice, nullptr);
    } else {
        auto* notice = new SheetInlineMessage(QString::fromStdString(model.reportingChannelNotice()), "exclamationmark.triangle.fill", SheetInlineMessage::Style::warning);
        notice->setObjectName(QStringLiteral("feedback_reportingChannelNotice"));
        showIn(*m_notice, notice);
    }
    if (model.statusMessage() != m_shownStatus) {
        m_shownStatus = model.statusMessage();
        const auto& status = model.statusMessage();
        showIn(*m_statusHolder, status ? new SheetInlineMessage(QString::fromStdString(status->text), status->icon, sheetStyle(status->style)) : nullptr);
        if (status)
            m_statusHolder->layout()->itemAt(0)->widget()->setObjectName(QStringLiteral("feedback_status"));
    }
    m_emailSupport->setLabelColor(DS::Colors::resolved(available ? DS::Colors::System::secondaryLabel : DS::Colors::System::label));
    m_send->setEnabled(model.canSubmit());
}

void FeedbackView::rebuildAttachments()
{
    m_shownAttachments = m_model->attachments().size();
    clear(*m_attachmentLayout);
    for (const FeedbackAttachment& attachment : m_model->attachments())
        m_attachmentLayout->addWidget(attachmentRow(attachment));
    m_attachmentList->setVisible(m_shownAttachments > 0);
}

QWidget* FeedbackView::attachmentRow(const FeedbackAttachment& attachment)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* thumbnail = new QLabel;
    thumbnail->setObjectName(QStringLiteral("feedback_attachmentThumbnail"));
    thumbnail->setFixedSize(54, 38);
    if (!attachment.thumbnail.isNull()) {
        // Filled, aspect kept, clipped to a rounded rectangle.
        const qreal ratio = devicePixelRatioF();
        QPixmap picture(QSize(54, 38) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 54, 38), 8, 8);
        painter.setClipPath(clip);
        const QImage scaled = attachment.thumbnail.scaled(QSize(54, 38) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QRectF(0, 0, 54, 38), scaled, QRectF((scaled.width() - 54 * ratio) / 2, (scaled.height() - 38 * ratio) / 2, 54 * ratio, 38 * ratio));
        painter.end();
        thumbnail->setPixmap(picture);
    }
    row->addWidget(thumbnail);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString fileName = QString::fromStdString(attachment.fileName);
    auto* name = textLabel(QFontMetrics(DS::Typography::caption()).elidedText(fileName, Qt::ElideMiddle, 220), DS::Typography::caption(), DS::Colors::System::label);
    name->setObjectName(QStringLiteral("feedback_attachmentName"));
    name->setToolTip(fileName);
    texts->addWidget(name);
    texts->addWidget(textLabel(QString::fromStdString(attachment.formattedSize()), DS::Typography::caption(), DS::Colors::System::secondaryLabel));
    row->addLayout(texts);
    row->addStretch(1);
    auto* remove = new FeedbackAttachmentRemoveButton(attachment.fileName, [this, id = attachment.id] { m_model->removeAttachment(id); });
    remove->setObjectName(QStringLiteral("feedback_removeAttachment"));
    row->addWidget(remove);
    QColor fill = DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::controlBackground, DS::Colors::accent(), 0.01));
    fill.setAlphaF(fill.alphaF() * 0.28);
    QColor stroke = DS::Colors::resolved(DS::Colors::System::separator);
    stroke.setAlphaF(stroke.alphaF() * 0.18);
    return new DSInsetCard(10, fill, stroke, QMargins(10, 10, 10, 10), content);
}

void FeedbackView::selectAttachments()
{
    // A result that arrives after this form was replaced (a new show) or closed is dropped.
    m_chooseImages(window() != this ? window() : nullptr, [self = QPointer(this)](std::vector<std::filesystem::path> files) {
        if (self)
            self->m_model->attachmentsChosen(files);
    });
}

void FeedbackView::chooseImagesWithDialog(QWidget* window, std::function<void(std::vector<std::filesystem::path>)> done)
{
    // One filter of every format the reader decodes, so that the panel offers image files only.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString filter = localizedText("Images") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    auto answer = [done](QFileDialog& dialog, bool accepted) {
        std::vector<std::filesystem::path> files;
        if (accepted) {
            for (const QString& file : dialog.selectedFiles())
                files.emplace_back(file.toStdString());
        }
        done(std::move(files));
    };
    if (window) {
        auto* dialog = new QFileDialog(window, localizedText("Attach Image"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(filter);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) { answer(*dialog, result == QDialog::Accepted); });
        dialog->open();
        return;
    }
    QFileDialog dialog(nullptr, localizedText("Attach Image"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool accepted = CrashReporter::expectedModalScope().run([&] { return dialog.exec() == QDialog::Accepted; });
    answer(dialog, accepted);
}

}
