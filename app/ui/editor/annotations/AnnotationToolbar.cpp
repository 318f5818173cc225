#include "app/ui/editor/annotations/AnnotationToolbar.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/ui/editor/annotations/AnnotationMotionControl.h"
#include "app/ui/editor/annotations/AnnotationStyleControls.h"
#include "app/ui/editor/annotations/DrawBarSeparator.h"
#include "app/ui/editor/annotations/FirstFitLayout.h"
#include "app/ui/editor/annotations/MosaicStyleTexts.h"
#include "app/ui/editor/annotations/ScreenshotMosaicToolControl.h"
#include "app/ui/editor/annotations/ScreenshotShapeToolControl.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarPrimaryButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrovane {

using Popover = AnnotationToolbarPopovers::Popover;

namespace {

constexpr int mosaicSliderWidth = 140;
constexpr int mosaicSliderHeight = 22;
constexpr int mosaicSliderPadding = 10;

const char* toolSymbol(DrawTool tool)
{
    switch (tool) {
    case DrawTool::select: return "cursorarrow";
    case DrawTool::crop: return "crop";
    case DrawTool::ocrText: return "text.viewfinder";
    case DrawTool::freehand: return "pencil.tip";
    case DrawTool::arrow: return "arrow.up.right";
    case DrawTool::text: return "text.cursor";
    case DrawTool::number: return "number";
    default: return "";
    }
}

const char* toolCaseName(DrawTool tool)
{
    switch (tool) {
    case DrawTool::select: return "select";
    case DrawTool::crop: return "crop";
    case DrawTool::ocrText: return "ocrText";
    case DrawTool::freehand: return "freehand";
    case DrawTool::arrow: return "arrow";
    case DrawTool::text: return "text";
    case DrawTool::number: return "number";
    default: return "";
    }
}

}

AnnotationToolbar::AnnotationToolbar(EditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_popovers(viewModel.annotations().isAnnotationControlPopoverPresented(), viewModel.annotations().annotationControlPopoverDismissedAt(),
          [&viewModel] { return viewModel.services().mainExecutor->clock().monotonicNow(); })
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("annotationToolbar_root");
    setAccessibleName(objectName());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(padding, padding, padding, padding);
    m_connections.push_back(viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

AnnotationToolbar::~AnnotationToolbar()
{
    m_connections.clear();
    for (auto& row : m_rows)
        delete row.mosaicSizePopover.data();
    m_popovers.disappear();
}

bool AnnotationToolbar::hasChipSelection() const
{
    return m_viewModel.project->mediaKind == MediaKind::video && !m_viewModel.annotations().selectedVideoAnnotationChipMembers().empty();
}

bool AnnotationToolbar::showsProperties() const
{
    return hasChipSelection() || m_viewModel.annotations().selectedAnnotation().has_value() || EditorAnnotations::annotationStyleSource(*m_viewModel.activeDrawTool, std::nullopt).has_value();
}

bool AnnotationToolbar::showsMotion() const
{
    const auto& annotations = m_viewModel.annotations();
    if (m_viewModel.project->mediaKind != MediaKind::video || annotations.isVideoAnnotationSelectionOnlyMosaics())
        return false;
    if (*m_viewModel.activeDrawTool == DrawTool::mosaic)
        return false;
    if (showsProperties())
        return true;
    for (const auto& annotation : m_viewModel.project->annotations) {
        if (annotation.videoTiming && !std::holds_alternative<Annotation::Mosaic>(annotation.kind))
            return true;
    }
    return false;
}

AnnotationToolbar::Composition AnnotationToolbar::composition() const
{
    const auto& annotations = m_viewModel.annotations();
    const bool mosaicActive = *m_viewModel.activeDrawTool == DrawTool::mosaic;
    Composition result;
    result.showsTextRecognition = m_viewModel.project->mediaKind == MediaKind::screenshot
        && m_viewModel.screenshot().textRecognition().shouldShowTextRecognitionTool();
    result.showsMosaicSize = mosaicActive || annotations.isVideoAnnotationSelectionOnlyMosaics();
    result.showsEditingGroup = annotations.isAnnotationModeActive() || mosaicActive;
    result.showsProperties = showsProperties();
    result.showsMotion = showsMotion();
    result.deletes = hasChipSelection() ? 2 : annotations.selectedAnnotation() ? 1 : 0;
    return result;
}

AnnotationToolbar::Form AnnotationToolbar::form() const { return m_fit ? static_cast<Form>(m_fit->chosen()) : Form::wide; }

LiquidBinding<bool> AnnotationToolbar::binding(Form form, Popover which)
{
    // Only the row on screen opens popovers; the hidden forms are there to be measured.
    return {
        [this, form, which] { return this->form() == form && m_popovers.isOpen(which); },
        [this, form, which](bool isOpen) {
            if (this->form() == form)
                setPopover(which, isOpen);
        },
    };
}

void AnnotationToolbar::setPopover(Popover which, bool isOpen)
{
    m_popovers.set(which, isOpen);
    refreshControls();
}

void AnnotationToolbar::refresh()
{
    m_laterRefresh.done();
    const auto& annotations = m_viewModel.annotations();
    m_popovers.follow({ *m_viewModel.activeDrawTool, *annotations.selectedAnnotationId(), *annotations.selectedVideoAnnotationChipMemberIDs() });
    m_drawnSelectionID = *annotations.selectedAnnotationId();
    const Composition now = composition();
    if (now != m_composition) {
        m_composition = now;
        rebuild();
    }
    for (auto& row : m_rows) {
        for (auto& [tool, button] : row.tools) {
            const bool active = *m_viewModel.activeDrawTool == tool;
            button->setActive(active);
            button->setAccessibleDescription(localizedText(active ? "On" : "Off"));
        }
        if (row.mosaicSize) {
            const std::string label = sizeControlLabel(*annotations.mosaicStyle());
            row.mosaicSize->tooltip().setText(label);
            row.mosaicSize->setAccessibleName(QString::fromStdString(label));
        }
    }
    refreshControls();
}

void AnnotationToolbar::refreshControls()
{
    for (std::size_t index = 0; index < 3; ++index) {
        auto& row = m_rows[index];
        if (!row.widget)
            continue;
        row.shapes->refresh();
        row.mosaic->refresh();
        if (row.style)
            row.style->refresh();
        if (row.motion)
            row.motion->refresh();
        syncMosaicSizePopover(row, static_cast<Form>(index));
    }
}

void AnnotationToolbar::syncMosaicSizePopover(Row& row, Form rowForm)
{
    if (!row.mosaicSize)
        return;
    const bool open = form() == rowForm && m_popovers.isOpen(Popover::mosaicSize);
    row.mosaicSize->setActive(m_popovers.isOpen(Popover::mosaicSize));
    if (open && !row.mosaicSizePopover) {
        auto* content = new QWidget;
        auto* frame = new QHBoxLayout(content);
        frame->setContentsMargins(mosaicSliderPadding, mosaicSliderPadding, mosaicSliderPadding, mosaicSliderPadding);
        auto& annotations = m_viewModel.annotations();
        auto* slider = new LiquidCompactSlider(
            { [&annotations] { return *annotations.mosaicBlockSize(); }, [&annotations](double value) { annotations.setMosaicBlockSize(value); } },
            8, 60, std::nullopt, true);
        slider->setObjectName("screenshotDraw_mosaicSizeSlider");
        slider->setAccessibleName(QString::fromStdString(sizeControlLabel(*annotations.mosaicStyle())));
        slider->setFixedSize(mosaicSliderWidth, mosaicSliderHeight);
        frame->addWidget(slider);
        row.mosaicSizePopover = new DSPopover(*row.mosaicSize, content, mosaicSliderWidth + 2 * mosaicSliderPadding,
            [this] { setPopover(Popover::mosaicSize, false); });
        row.mosaicSizePopover->show();
    } else if (!open && row.mosaicSizePopover) {
        row.mosaicSizePopover->hide();
        row.mosaicSizePopover->deleteLater();
        row.mosaicSizePopover = nullptr;
    }
}

void AnnotationToolbar::rebuild()
{
    for (auto& row : m_rows) {
        delete row.mosaicSizePopover.data();
        row = {};
    }
    delete m_content;
    m_content = new QWidget(this);
    m_fit = new FirstFitLayout([this](std::size_t) { m_laterRefresh.schedule(); }, m_content);
    m_rows[0] = makeRow(Form::wide, m_content);
    m_rows[1] = makeRow(Form::compact, m_content);
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName("annotationToolbar_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows[2] = makeRow(Form::scrolling, nullptr);
    scroll->setWidget(m_rows[2].widget);
    // The row keeps its 32 pt; the bar below it is added so it never covers the tools.
    scroll->setFixedHeight(rowHeight + scroll->horizontalScrollBar()->sizeHint().height());
    scroll->setMinimumWidth(3 * compactToolWidth);
    m_fit->addAlternative(m_rows[0].widget);
    m_fit->addAlternative(m_rows[1].widget);
    m_fit->addAlternative(scroll);
    layout()->addWidget(m_content);
    m_content->show();
    updateGeometry();
}

AnnotationToolbar::Row AnnotationToolbar::makeRow(Form rowForm, QWidget* parent)
{
    const bool compact = rowForm != Form::wide;
    const bool isScreenshot = m_viewModel.project->mediaKind == MediaKind::screenshot;
    auto& annotations = m_viewModel.annotations();
    Row row;
    row.widget = new QWidget(parent);
    row.widget->setObjectName(compact ? "annotationToolbar_compactRow" : "annotationToolbar_wideRow");
    auto* items = new QHBoxLayout(row.widget);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(rowSpacing);
    items->setSizeConstraint(QLayout::SetFixedSize);
    const auto separator = [&] { items->addWidget(new DrawBarSeparator(row.widget), 0, Qt::AlignVCenter); };
    const auto tool = [&](DrawTool drawTool) {
        auto* button = new DrawToolIconButton(toolSymbol(drawTool), false, isScreenshot, helpLabel(drawTool), compact ? compactToolWidth : wideToolWidth,
            [this, drawTool] { m_viewModel.annotations().activateAnnotationTool(drawTool); }, row.widget);
        button->setObjectName(QString::fromStdString(std::string(isScreenshot ? "screenshotDraw_tool_" : "videoAnnotationTool_") + toolCaseName(drawTool)));
        button->setAccessibleName(QString::fromStdString(accessibilityName(drawTool)));
        row.tools.emplace_back(drawTool, button);
        items->addWidget(button, 0, Qt::AlignVCenter);
    };
    const Composition& shown = *m_composition;

    tool(DrawTool::select);
    if (isScreenshot) {
        separator();
        tool(DrawTool::crop);
        if (shown.showsTextRecognition)
            tool(DrawTool::ocrText);
    }
    separator();
    tool(DrawTool::freehand);
    tool(DrawTool::arrow);
    row.shapes = new ScreenshotShapeToolControl(m_viewModel, binding(rowForm, Popover::shape), row.widget);
    items->addWidget(row.shapes, 0, Qt::AlignVCenter);
    separator();
    tool(DrawTool::text);
    tool(DrawTool::number);
    separator();
    row.mosaic = new ScreenshotMosaicToolControl(m_viewModel, binding(rowForm, Popover::mosaic), row.widget);
    items->addWidget(row.mosaic, 0, Qt::AlignVCenter);
    if (shown.showsMosaicSize) {
        row.mosaicSize = new DrawToolIconButton("slider.horizontal.3", false, isScreenshot, sizeControlLabel(*annotations.mosaicStyle()), wideToolWidth,
            [this] { setPopover(Popover::mosaicSize, !m_popovers.isOpen(Popover::mosaicSize)); }, row.widget);
        row.mosaicSize->setObjectName("screenshotDraw_mosaicSizeButton");
        items->addWidget(row.mosaicSize, 0, Qt::AlignVCenter);
    }
    if (shown.showsEditingGroup) {
        if (shown.showsProperties || shown.showsMotion) {
            separator();
            if (shown.showsProperties) {
                row.style = new AnnotationStyleControls(m_viewModel,
                    { binding(rowForm, Popover::color), binding(rowForm, Popover::size),
                        { [this] { return m_popovers.propertyAnnotationID(); }, [this](std::optional<Uuid> id) { m_popovers.setPropertyAnnotationID(id); } } },
                    row.widget);
                items->addWidget(row.style, 0, Qt::AlignVCenter);
            }
            if (shown.showsMotion) {
                row.motion = new AnnotationMotionControl(m_viewModel, binding(rowForm, Popover::motion), !compact, row.widget);
                items->addWidget(row.motion, 0, Qt::AlignVCenter);
            }
            if (shown.deletes == 2) {
                row.deleteButton = new DrawToolIconButton("trash", false, false, localizedText("Delete Annotations").toStdString(), wideToolWidth,
                    [this] { m_viewModel.annotations().deleteVideoAnnotations(m_viewModel.annotations().selectedVideoAnnotationChipMembers()); },
                    row.widget);
                row.deleteButton->setAccessibleName(localizedText("Delete Annotations"));
            } else if (shown.deletes == 1) {
                row.deleteButton = new DrawToolIconButton("trash", false, isScreenshot, localizedText("Delete Annotation").toStdString(), wideToolWidth,
                    [this] { deleteSelection(); }, row.widget);
                row.deleteButton->setAccessibleName(localizedText("Delete Annotation"));
            }
            if (row.deleteButton) {
                row.deleteButton->setObjectName("videoAnnotation_delete");
                items->addWidget(row.deleteButton, 0, Qt::AlignVCenter);
            }
        }
        separator();
        row.done = new EditorToolbarPrimaryButton(localizedText("Done"), localizedText("Done (Esc)").toStdString(), "annotationToolbar_done",
            isScreenshot, [this] { m_viewModel.annotations().finishAnnotationEditing(); }, {}, row.widget);
        items->addWidget(row.done, 0, Qt::AlignVCenter);
    }
    row.widget->setFixedHeight(rowHeight);
    row.widget->adjustSize();
    return row;
}

void AnnotationToolbar::deleteSelection()
{
    const auto id = m_drawnSelectionID;
    auto& annotations = m_viewModel.annotations();
    annotations.finishAnnotationTextInput();
    if (id)
        annotations.removeAnnotation(*id);
}

void AnnotationToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidFloatingBarBackground { cornerRadius }.paint(painter, rect());
}

}
