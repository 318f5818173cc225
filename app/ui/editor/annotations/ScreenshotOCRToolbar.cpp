#include "app/ui/editor/annotations/ScreenshotOCRToolbar.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/error/ErrorDescription.h"
#include "platform/text/Localizer.h"

#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr int buttonWidth = 36;
constexpr int buttonHeight = 32;
constexpr double plateRadius = 6;

QColor systemColor(DS::Colors::System color) { return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(color)); }

// A pill row of a symbol and a title, each retinted on refresh.
class StatusPill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(DSShapes::roundedRectangle(rect(), plateRadius), DS::Colors::toQColor(DS::Glass::Floating::controlFill));
    }
};

}

ScreenshotOCRSymbolButton::ScreenshotOCRSymbolButton(std::string symbol, std::string tooltip, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_foreground(systemColor(DS::Colors::System::secondaryLabel))
{
    setFixedSize(buttonWidth, buttonHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(tooltip));
    connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    editorToolbarKeyboardFocus(*this, plateRadius, { .onActivate = [this, action] {
        if (isEnabled())
            action();
    }, .onSpace = {}, .onFocusChange = {}, .spaceActivates = false });
    m_tooltip = editorToolbarTooltip(*this, tooltip);
    m_hover = new DSHoverAnimation(*this, DS::Motion::hover, [this] {
        m_tooltip->setHovered(m_hover->isHovering());
        update();
    });
}

bool ScreenshotOCRSymbolButton::isHovering() const { return m_hover->isHovering(); }

void ScreenshotOCRSymbolButton::setLook(std::string symbol, QColor foreground, QColor fill, QColor hoverFill)
{
    m_symbol = std::move(symbol);
    m_foreground = foreground;
    m_restFill = fill;
    m_hoverFill = hoverFill;
    update();
}

QColor ScreenshotOCRSymbolButton::fill() const { return isHovering() ? m_hoverFill : m_restFill; }

void ScreenshotOCRSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(rect(), plateRadius), fill());
    const int side = QFontInfo(DS::Icon::control()).pixelSize();
    const QPixmap symbol = DSSymbol::pixmap(m_symbol, side, m_foreground, devicePixelRatioF());
    const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

ScreenshotOCRToolbar::ScreenshotOCRToolbar(EditorViewModel& viewModel, SharedRecoveryProcessLease& lease, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_lease(lease)
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("screenshotDraw_ocrToolbar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    const std::string cancel = Localizer::shared().localizedString("Cancel");
    m_cancel = new DrawToolIconButton("xmark", false, false, cancel, buttonWidth, [this] { m_viewModel.activeDrawTool.set(std::nullopt); }, this);
    m_cancel->setObjectName("screenshotDraw_cancelOCR");
    m_cancel->setAccessibleName(QString::fromStdString(cancel));
    row->addWidget(m_cancel);

    m_status = new StatusPill(this);
    m_status->setObjectName("screenshotDraw_ocrModeStatus");
    m_status->setFixedHeight(buttonHeight);
    auto* pill = new QHBoxLayout(m_status);
    pill->setContentsMargins(10, 0, 10, 0);
    pill->setSpacing(4);
    m_statusSymbol = new QLabel(m_status);
    m_statusTitle = new QLabel(m_status);
    m_statusTitle->setTextFormat(Qt::PlainText);
    m_statusTitle->setFont(DS::Typography::label());
    pill->addWidget(m_statusSymbol);
    pill->addWidget(m_statusTitle);
    row->addWidget(m_status);

    m_copy = new ScreenshotOCRSymbolButton("doc.on.doc", Localizer::shared().localizedString("Copy"), [this] { copySelectedText(); }, this);
    m_copy->setObjectName("screenshotDraw_copyRecognizedText");
    m_copy->setGraphicsEffect(new QGraphicsOpacityEffect(m_copy));
    row->addWidget(m_copy);

    m_loading = new QWidget(this);
    m_loading->setObjectName("screenshotDraw_ocrLoading");
    m_loading->setAccessibleName(localizedText("Select text"));
    m_loading->setFixedSize(buttonWidth, buttonHeight);
    auto* spinnerFrame = new QHBoxLayout(m_loading);
    spinnerFrame->setContentsMargins(0, 0, 0, 0);
    spinnerFrame->addWidget(new DSSpinner(16, QColor(255, 255, 255, 210), m_loading), 0, Qt::AlignCenter);
    row->addWidget(m_loading);

    m_retry = new ScreenshotOCRSymbolButton("arrow.clockwise", Localizer::shared().localizedString("Try again"),
        [this] { m_viewModel.screenshot().textRecognition().prepareTextRecognitionMode(); }, this);
    m_retry->setObjectName("screenshotDraw_retryOCR");
    row->addWidget(m_retry);

    m_connections.push_back(viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

ScreenshotOCRToolbar::~ScreenshotOCRToolbar() { m_connections.clear(); }

QString ScreenshotOCRToolbar::statusTitle() const { return m_statusTitle->text(); }

QColor ScreenshotOCRToolbar::statusColor() const { return m_statusTitle->palette().color(QPalette::WindowText); }

std::string ScreenshotOCRToolbar::statusSymbol() const { return m_shownSymbol; }

double ScreenshotOCRToolbar::copyOpacity() const { return static_cast<QGraphicsOpacityEffect*>(m_copy->graphicsEffect())->opacity(); }

void ScreenshotOCRToolbar::refresh()
{
    m_laterRefresh.done();
    auto& recognition = m_viewModel.screenshot().textRecognition();
    const TextRecognitionToolbarState state = recognition.textRecognitionToolbarState();

    const bool unavailable = state == TextRecognitionToolbarState::unavailable;
    m_shownSymbol = unavailable ? "exclamationmark.triangle" : "text.viewfinder";
    const QColor foreground = systemColor(unavailable ? DS::Colors::System::red : DS::Colors::System::label);
    m_statusSymbol->setPixmap(DSSymbol::pixmap(m_shownSymbol, QFontInfo(DS::Icon::control()).pixelSize(), foreground, devicePixelRatioF()));
    QPalette palette = m_statusTitle->palette();
    palette.setColor(QPalette::WindowText, foreground);
    m_statusTitle->setPalette(palette);
    const QString title = localizedText(std::string(textRecognitionToolbarTitle(state)), Localizer::shared());
    m_statusTitle->setText(title);
    m_status->setAccessibleName(title);

    m_copy->setVisible(state == TextRecognitionToolbarState::ready);
    m_loading->setVisible(state == TextRecognitionToolbarState::scanning);
    m_retry->setVisible(state == TextRecognitionToolbarState::noText || unavailable);

    const auto& feedback = *m_viewModel.exports().copyFeedback();
    const bool canCopy = !recognition.selectedRecognizedTextFragments().empty();
    const QColor hoverFill = DS::Colors::toQColor(DS::Glass::Floating::controlFillHover);
    const QColor feedbackFill = DS::Colors::toQColor(DS::Glass::Floating::controlFill);
    if (!feedback)
        m_copy->setLook("doc.on.doc", systemColor(DS::Colors::System::secondaryLabel), Qt::transparent, hoverFill);
    else if (*feedback == Localizer::shared().localizedString(EditorExports::copiedFeedback))
        m_copy->setLook("checkmark", systemColor(DS::Colors::System::green), feedbackFill, feedbackFill);
    else
        m_copy->setLook("xmark", systemColor(DS::Colors::System::red), feedbackFill, feedbackFill);
    m_copy->setEnabled(canCopy && !feedback);
    static_cast<QGraphicsOpacityEffect*>(m_copy->graphicsEffect())->setOpacity(!canCopy && !feedback ? disabledOpacity : 1.0);
    m_copy->tooltip().setSuppressed(!canCopy || feedback.has_value());
    m_retry->setLook("arrow.clockwise", systemColor(DS::Colors::System::secondaryLabel), Qt::transparent, hoverFill);
    adjustSize();
}

void ScreenshotOCRToolbar::copySelectedText()
{
    auto& recognition = m_viewModel.screenshot().textRecognition();
    const auto selected = recognition.selectedRecognizedTextFragments();
    if (selected.empty())
        return;
    auto& exports = m_viewModel.exports();
    try {
        m_lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        exports.showCopyFeedback(errorDescription(error));
        return;
    }
    if (m_viewModel.project->mediaKind != MediaKind::screenshot)
        return;
    // A write the clipboard did not take must not read as copied.
    if (recognition.copyRecognizedTextFragments(selected, &m_lease))
        exports.showCopyFeedback(Localizer::shared().localizedString(EditorExports::copiedFeedback));
    else
        exports.showCopyFeedback(Localizer::shared().localizedString(copyFailedFeedback));
}

}
