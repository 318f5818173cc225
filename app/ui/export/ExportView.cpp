#include "app/ui/export/ExportView.h"

#include "app/ui/export/ExportViewPanelWidgets.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/render/export/VideoExporter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/ExportSheetRunner.h"
#include "app/ui/export/QtExportSavePanel.h"
#include "app/ui/export/ExportSheetGeometry.h"
#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr ExportSheetPanel panelOrder[] = { ExportSheetPanel::exporting, ExportSheetPanel::completed, ExportSheetPanel::settings };

struct PanelShadow {
    RGBAColor color;
    double radius;
    double offsetY;
};
// The ambient shadow first, then the floor shadow over it.
constexpr PanelShadow panelShadows[] = { { DS::Glass::Panel::dropShadowAmbient, 56, 22 }, { DS::Glass::Panel::dropShadowFloor, 14, 5 } };

// The panel grows from this scale about its top edge as it fades in.
constexpr double panelEntranceScale = 0.985;

// The shadows the panel casts, drawn under the panel's own fade and scale.
void paintPanelShadows(QPainter& painter, const QRectF& panel, qreal devicePixelRatio)
{
    auto& shadows = DSShadowCache::shared();
    for (const auto& shadow : panelShadows) {
        const auto& picture = shadows.dropShadow({ .size = panel.size(), .cornerRadius = SheetContainer::glassCornerRadius,
            .blurRadius = shadow.radius, .color = shadow.color, .devicePixelRatio = devicePixelRatio });
        if (picture.isNull())
            continue;
        const double reach = DSShadowCache::dropShadowReach(shadow.radius);
        painter.drawImage(panel.adjusted(-reach, -reach, reach, reach).translated(0, shadow.offsetY), picture);
    }
}

// How far the shadows reach past the panel.
QMarginsF panelShadowReach()
{
    QMarginsF reach;
    for (const auto& shadow : panelShadows) {
        const double spread = DSShadowCache::dropShadowReach(shadow.radius);
        reach.setLeft(std::max(reach.left(), spread));
        reach.setRight(std::max(reach.right(), spread));
        reach.setTop(std::max(reach.top(), spread - shadow.offsetY));
        reach.setBottom(std::max(reach.bottom(), spread + shadow.offsetY));
    }
    return reach;
}

// One content of the panel: a column its panel fills, shown alone.
QWidget* makePanelContent(ExportSheetPanel panel)
{
    auto* content = new QWidget;
    content->setObjectName(QString::fromUtf8(exportSheetPanelIdentifier(panel).data(), static_cast<qsizetype>(exportSheetPanelIdentifier(panel).size())));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return content;
}

}

ExportView::ExportView(std::shared_ptr<EditorViewModel> viewModel, std::function<void()> onDismiss, QWidget* parent, Options options)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_onDismiss(std::move(onDismiss))
    , m_motion(options.motion ? options.motion : &MotionPreferences::shared())
    , m_revealer(options.revealer)
    , m_shareServices(std::move(options.shareServices))
{
    setObjectName("exportSheet_root");
    setFocusPolicy(Qt::StrongFocus);
    QPointer<ExportView> guarded(this);
    const auto& services = m_viewModel->services();
    const auto exporter = options.exporter ? options.exporter : std::make_shared<VideoExporter>();
    m_controller = std::make_unique<ExportSheetController>(m_viewModel,
        ExportSheetController::Environment {
            .mainExecutor = services.mainExecutor,
            .userDefaults = services.userDefaults,
            .exporter = exporter,
            .screenScale = options.screenScale ? options.screenScale : [guarded] {
                return guarded ? guarded->defaultScreenScale() : std::optional<double>();
            },
            .generateScreenshotThumbnail = [guarded](Size maxPixelSize) {
                if (guarded)
                    guarded->generateScreenshotThumbnail(maxPixelSize);
            },
            .startExport = [guarded] {
                if (guarded)
                    guarded->m_runner->startExport();
            },
        });
    m_runner = std::make_unique<ExportSheetRunner>(m_viewModel, *m_controller,
        ExportSheetRunner::Environment {
            .mainExecutor = services.mainExecutor,
            .userDefaults = services.userDefaults,
            .savePanel = options.savePanel ? options.savePanel : std::make_shared<QtExportSavePanel>(this),
            .exporter = exporter,
            .recoveryLease = options.recoveryLease ? *options.recoveryLease : &SharedRecoveryProcessLease::shared(),
            .runInBackground = services.runInBackground,
            .validateDestination = {},
            .recoveryReview = {},
        });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (std::size_t index = 0; index < std::size(panelOrder); ++index) {
        m_panels[index] = makePanelContent(panelOrder[index]);
        column->addWidget(m_panels[index]);
        auto* effect = new DSPresentationEffect(*m_panels[index]);
        m_panels[index]->setGraphicsEffect(effect);
        m_panelFades[index] = new DSMovementAnimator(1, [effect](double opacity) { effect->setPresentation({ .opacity = opacity }); }, this);
    }
    m_sheet = new SheetContainer(
        {
            .title = "Export",
            .width = static_cast<int>(ExportSheetGeometry::panelWidth),
            .closable = true,
            .closeDisabled = false,
            .surfaceStyle = SheetContainer::SurfaceStyle::liquidGlass,
            .showsTitle = true,
            .closeButtonAccessibilityIdentifier = QStringLiteral("exportSheet_close"),
            .onBack = {},
            .backButtonAccessibilityIdentifier = std::nullopt,
            // The container's Escape comes here too; a run is left only through Cancel.
            .onClose = [guarded] {
                if (guarded)
                    guarded->dismissUnlessExporting();
            },
        },
        content);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName("exportSheet_panel");
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFixedWidth(static_cast<int>(ExportSheetGeometry::panelWidth));
    m_scroller->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setWidget(m_sheet);
    // The scroll area fills what it holds; the glass shows the scrim through its rounded corners.
    m_sheet->setAutoFillBackground(false);
    m_sheet->installEventFilter(this);
    m_panelEffect = new DSPresentationEffect(*m_scroller);
    m_panelEffect->setBackdrop([this](QPainter& painter, const QRectF& bounds) { paintPanelShadows(painter, bounds, devicePixelRatioF()); },
        panelShadowReach());
    m_scroller->setGraphicsEffect(m_panelEffect);
    m_panelPresence = new DSMovementAnimator(0, [this](double presence) {
        const auto entrance = dsMovementTransition(panelEntranceScale, QPointF(0.5, 0), m_motion->reduceMotion());
        m_panelEffect->setPresentation({ .opacity = presence, .scale = entrance.scale + (1 - entrance.scale) * presence,
            .anchor = entrance.anchor, .offset = {} });
    }, this);

    buildPanels();
    m_changes = m_controller->changed().connect([this] { scheduleRefresh(); });
    // The estimate, the notices and the title follow the editor's export settings.
    m_editorChanges = m_viewModel->objectWillChange().connect([this] { scheduleRefresh(); });
    refresh();
}

ExportView::~ExportView()
{
    if (m_shown)
        m_controller->handleDisappear();
}

std::optional<double> ExportView::defaultScreenScale() const
{
    const QScreen* shown = window() ? window()->screen() : nullptr;
    if (!shown)
        return std::nullopt;
    return shown->devicePixelRatio();
}

void ExportView::dismissUnlessExporting()
{
    if (m_controller->canDismissByEscapeOrScrim() && m_onDismiss)
        m_onDismiss();
}

void ExportView::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        refresh();
    });
}

QWidget& ExportView::panelContent(ExportSheetPanel panel) const
{
    const auto at = std::find(std::begin(panelOrder), std::end(panelOrder), panel) - std::begin(panelOrder);
    return *m_panels[at];
}

void ExportView::refresh()
{
    refreshPanels();
    const auto& state = m_controller->state();
    const auto chosen = state.panel();
    // The content that takes over fades in.
    for (std::size_t index = 0; index < std::size(panelOrder); ++index) {
        const bool shows = panelOrder[index] == chosen;
        if (shows && m_panels[index]->isHidden() && m_shownPanel) {
            m_panelFades[index]->animateTo(0, std::nullopt);
            m_panelFades[index]->animateTo(1, DS::Motion::sheet);
        }
        m_panels[index]->setVisible(shows);
    }
    m_shownPanel = chosen;
    if (auto* close = m_sheet->closeButton())
        close->setVisible(!state.isExporting);
    layoutPanel();
    update();
}

void ExportView::measurePanel()
{
    const int width = static_cast<int>(ExportSheetGeometry::panelWidth);
    const int measured = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(width) : m_sheet->sizeHint().height();
    m_controller->notePanelHeight(measured);
    layoutPanel();
}

void ExportView::layoutPanel()
{
    const auto& measurement = m_controller->state().panelMeasurement;
    const double available = height();
    const double gap = ExportSheetGeometry::panelTopInset(available, measurement.anchorPanelHeight);
    const double maxHeight = ExportSheetGeometry::panelMaxHeight(available, gap);
    const auto resolved = ExportSheetGeometry::resolvedPanelHeight(maxHeight, measurement.measuredPanelHeight);
    const int panelHeight = resolved ? static_cast<int>(std::lround(*resolved)) : m_sheet->sizeHint().height();
    const int panelWidth = static_cast<int>(ExportSheetGeometry::panelWidth);
    m_scroller->setGeometry((width() - panelWidth) / 2, static_cast<int>(std::lround(gap)), panelWidth, panelHeight);
}

void ExportView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), DS::Colors::toQColor(DS::Overlay::scrim));
}

double ExportView::panelPresence() const
{
    return m_panelPresence->value();
}

void ExportView::beginRemoval()
{
    m_panelPresence->animateTo(0, DS::Motion::sheet);
}

const DSPresentation& ExportView::panelPresentation() const
{
    return m_panelEffect->presentation();
}

double ExportView::contentOpacity(ExportSheetPanel panel) const
{
    for (std::size_t index = 0; index < std::size(panelOrder); ++index) {
        if (panelOrder[index] == panel)
            return m_panelFades[index]->value();
    }
    return 0;
}

void ExportView::resizeEvent(QResizeEvent*)
{
    layoutPanel();
}

// A press anywhere on the scrim; the panel takes its own presses.
void ExportView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_scroller->geometry().contains(event->position().toPoint()))
        dismissUnlessExporting();
}

void ExportView::keyPressEvent(QKeyEvent* event)
{
    // Keys the panel's controls leave reach nothing of the editor below the scrim.
    event->accept();
    if (event->key() == Qt::Key_Escape)
        dismissUnlessExporting();
}

bool ExportView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The menu's Quit and Close, Ctrl+Q and Ctrl+W.
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed = key->keyCombination();
        if (pressed != QKeyCombination(Qt::ControlModifier, Qt::Key_Q) && pressed != QKeyCombination(Qt::ControlModifier, Qt::Key_W)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool ExportView::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    for (QWidget* candidate = nextInFocusChain(); candidate && candidate != this; candidate = candidate->nextInFocusChain()) {
        if (isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus))
            chain.push_back(candidate);
    }
    if (chain.isEmpty())
        return true;
    const auto at = chain.indexOf(QApplication::focusWidget());
    const auto count = chain.size();
    const auto target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ExportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    m_panelPresence->animateTo(1, DS::Motion::sheet);
    m_controller->handleAppear();
    measurePanel();
}

void ExportView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown)
        return;
    m_shown = false;
    m_controller->handleDisappear();
}

// The content's layout changed: its height is measured again on the next turn, once laid out.
bool ExportView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, [this] { measurePanel(); });
    }
    return QWidget::eventFilter(watched, event);
}

}
