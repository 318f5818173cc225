#include "app/ui/editor/inspector/InspectorPane.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/inspector/InspectorCursorTab.h"
#include "app/ui/editor/inspector/InspectorDesignTab.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorIdentifiers.h"
#include "app/ui/editor/inspector/ZoomPanel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPanel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double points(double value) { return std::isfinite(value) ? std::max(0.0, value) : 0; }

std::vector<LiquidSegmentedItem<InspectorTab>> tabItems()
{
    std::vector<LiquidSegmentedItem<InspectorTab>> items;
    for (const auto tab : { InspectorTab::design, InspectorTab::interaction, InspectorTab::captions })
        items.push_back({ tab, Localizer::shared().localizedString(inspectorTabLabel(tab)), "inspectorTab_" + std::string(rawValue(tab)) });
    return items;
}

}

InspectorPane::InspectorPane(std::shared_ptr<EditorViewModel> viewModel, InspectorStyleInputs styleInputs, double topContentInset,
    double trailingContentInset, QWidget* parent, LiquidControlServices services, WorkerPool* swatchPool)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_styleInputs(std::move(styleInputs))
    , m_topContentInset(topContentInset)
    , m_trailingContentInset(trailingContentInset)
    , m_services(services)
    , m_swatchPool(swatchPool)
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("editorInspector_root");
    auto* content = new QWidget;
    auto* branches = new QVBoxLayout(content);
    branches->setContentsMargins(contentInset, contentInset, contentInset, 0);
    branches->setSpacing(0);
    m_card = new LiquidPanel(24, 0, content, this);

    ZoomPanel::Services zoomServices;
    zoomServices.controls = m_services;
    m_zoomPanel = new ZoomPanel(*m_viewModel, zoomServices);
    branches->addWidget(m_zoomPanel, 1);

    m_tabBranch = new QWidget;
    m_tabBranch->setObjectName("editorInspector_tabs");
    auto* tabs = DS::column(22, m_tabBranch);
    m_tabBar = new LiquidSegmentedControl<InspectorTab>(tabItems(), { [this] { return m_selectedTab; }, [this](InspectorTab tab) { selectTab(tab); } },
        LiquidSegmentedSize::tab, m_services);
    m_tabBar->setObjectName("inspectorTab_root");
    m_tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tabs->addWidget(m_tabBar);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName("editorInspector_scroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scrollColumn = new QWidget;
    auto* column = DS::column(0, m_scrollColumn);
    column->setAlignment(Qt::AlignTop);
    m_marker = new QWidget;
    m_marker->setObjectName("inspectorScroll_designBottom");
    m_marker->setFixedHeight(4);
    m_marker->setAccessibleName({});
    column->addWidget(m_marker);
    column->addStretch(1);
    m_scroll->setWidget(m_scrollColumn);
    // Set by the scroll area; the card shows through.
    m_scrollColumn->setAutoFillBackground(false);
    tabs->addWidget(m_scroll, 1);
    branches->addWidget(m_tabBranch, 1);

    m_revealScroll = new DSMovementAnimator(0, [this](double value) { m_scroll->verticalScrollBar()->setValue(int(std::lround(value))); }, this);
    m_changes = m_viewModel->objectWillChange().connect([this](auto&&...) { m_laterSync.schedule(); });
    sync();
}

InspectorPane::~InspectorPane() { m_changes.disconnect(); }

InspectorTab InspectorPane::effectiveTab() const
{
    return m_viewModel->project->mediaKind == MediaKind::screenshot ? InspectorTab::design : m_selectedTab;
}

void InspectorPane::selectTab(InspectorTab tab)
{
    m_selectedTab = tab;
    if (tab == InspectorTab::captions && m_viewModel->annotations().isVideoAnnotationModeActive())
        m_viewModel->annotations().finishAnnotationEditing();
    sync();
}

double InspectorPane::cardHeight(double paneHeight) const
{
    const double available = std::max(0.0, points(paneHeight) - points(m_topContentInset) - bottomInset);
    return m_viewModel->project->mediaKind == MediaKind::screenshot ? std::min(available, screenshotCardHeightLimit) : available;
}

bool InspectorPane::reduceMotion() const { return m_services.motionOrShared().reduceMotion(); }

void InspectorPane::layoutCard()
{
    // The card's rectangle, then the panel around it with room for its shadow.
    const QRectF card(0, points(m_topContentInset), std::max(0.0, width() - points(m_trailingContentInset)), cardHeight(height()));
    m_card->setGeometry(card.toRect());
    const QRectF drawn = m_card->panelRect();
    const QMarginsF shadow(drawn.left(), drawn.top(), m_card->width() - drawn.right(), m_card->height() - drawn.bottom());
    m_card->setGeometry(card.marginsAdded(shadow).toRect());
    // The panel centres its content at the content's own size: the branches take the whole card.
    m_card->content()->setFixedSize(card.size().toSize());
}

void InspectorPane::resizeEvent(QResizeEvent* event)
{
    layoutCard();
    QWidget::resizeEvent(event);
}

void InspectorPane::showTab(InspectorTab tab)
{
    if (m_shownTab == tab)
        return;
    m_shownTab = tab;
    delete m_tabContent;
    delete m_captions;
    if (tab == InspectorTab::captions) {
        m_captions = new InspectorCaptionsTab(m_viewModel);
        static_cast<QVBoxLayout*>(m_tabBranch->layout())->addWidget(m_captions, 1);
        m_scroll->hide();
        return;
    }
    QWidget* content = nullptr;
    if (tab == InspectorTab::design) {
        auto* design = new InspectorDesignTab(*m_viewModel, [this] { revealFrameBottom(); }, m_styleInputs.onStyleMutation, m_services, m_swatchPool);
        design->activeStyleSelection = m_styleInputs.activeStyleSelection;
        const std::shared_ptr<EditorViewModel> editor = m_viewModel;
        design->showStylePresets({
            .selection = m_styleInputs.activeStyleSelection,
            .showMenu = m_styleInputs.styleMenuPresented,
            .currentSnapshot = [editor] { return editor->look().currentStylePresetSnapshot(); },
            .savedPresets = m_styleInputs.savedStylePresets,
            .builtInThumbnail = [editor](CanvasPolishPreset look) { return builtInStyleThumbnail(editor->look(), look); },
            .publishAnchor = m_styleInputs.publishStylePickerAnchor,
            .changed = m_styleInputs.styleChanged,
        });
        content = design;
    } else
        content = new InspectorCursorTab(*m_viewModel, m_services);
    static_cast<QVBoxLayout*>(m_scrollColumn->layout())->insertWidget(0, content);
    m_tabContent = content;
    m_scroll->show();
    m_scroll->verticalScrollBar()->setValue(0);
}

void InspectorPane::revealFrameBottom()
{
    m_scrollColumn->adjustSize();
    const QScrollBar& bar = *m_scroll->verticalScrollBar();
    const int markerBottom = m_marker->geometry().bottom() + 1;
    const double target = std::clamp(markerBottom - m_scroll->viewport()->height(), bar.minimum(), bar.maximum());
    if (reduceMotion()) {
        m_revealScroll->animateTo(target, std::nullopt);
        return;
    }
    m_revealScroll->animateTo(bar.value(), std::nullopt);
    m_revealScroll->animateTo(target, DS::Motion::panelTransition);
}

void InspectorPane::sync()
{
    m_laterSync.done();
    const bool video = m_viewModel->project->mediaKind != MediaKind::screenshot;
    m_tabBar->setVisible(video);
    m_tabBar->refreshSelection();
    showTab(effectiveTab());

    const bool showsZoom = m_viewModel->zoom().selectedZoomSpan().has_value();
    if (m_showsZoom != showsZoom) {
        const bool first = !m_showsZoom;
        m_showsZoom = showsZoom;
        m_tabBranch->setVisible(!showsZoom);
        m_zoomPanel->sync();
        if (!first && isVisible()) {
            // The zoom panel comes from the trailing edge, the tabs from the leading one; under reduced
            // motion both only fade.
            const double slide = reduceMotion() ? 0 : width() / 4.0;
            const DSAnimation animation = reduceMotion() ? DS::Motion::quickFade : DS::Motion::panelTransition;
            InspectorFade::in(showsZoom ? static_cast<QWidget&>(*m_zoomPanel) : *m_tabBranch, animation, QPointF(showsZoom ? slide : -slide, 0));
        }
    }
    layoutCard();
    updateCaptionMode();
}

InspectorPane::CaptionInputs InspectorPane::captionInputs() const
{
    return { effectiveTab(), *m_viewModel->zoom().selectedZoomSpanId(), *m_viewModel->annotations().selectedAnnotationId(), m_viewModel->annotations().isAnnotationModeActive(),
        *m_viewModel->activeDrawTool };
}

void InspectorPane::updateCaptionMode()
{
    if (!isVisible())
        return;
    const CaptionInputs inputs = captionInputs();
    if (m_captionInputs == inputs)
        return;
    m_captionInputs = inputs;
    const bool captions = effectiveTab() == InspectorTab::captions && !m_viewModel->zoom().selectedZoomSpan();
    m_viewModel->captions().setCaptionEditingMode(captions && !m_viewModel->annotations().isAnnotationModeActive());
}

// A window brought back from the dock is no new showing; one shown again by its layout is.
void InspectorPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_captionInputs.reset();
    updateCaptionMode();
}

void InspectorPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_captionInputs.reset();
    m_viewModel->captions().setCaptionEditingMode(false);
}

}
