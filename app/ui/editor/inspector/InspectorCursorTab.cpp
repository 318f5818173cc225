#include "app/ui/editor/inspector/InspectorCursorTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/CursorStyleGlyph.h"
#include "app/ui/editor/inspector/InspectorCursorSizes.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorIdentifiers.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/InspectorHelpTextStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

// The styles offered as tiles, in their order; crosshair and dot, kept for old files, have none.
constexpr auto offeredCursorStyles = allCases<CursorStyle>();

QString cursorTabText(std::string_view key) { return QString::fromStdString(inspectorText(key)); }

}

InspectorCursorTab::InspectorCursorTab(EditorViewModel& editor, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_services(services)
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("inspectorCursor_root");
    auto* stack = DS::column(22, this);
    stack->setAlignment(Qt::AlignTop);
    const auto project = [this]() -> const Project& { return *m_editor.project; };

    m_tileRow = makeTileRow();
    m_size = new LiquidPillSlider(cursorTabText("Size"),
        { [project] { return InspectorCursorSizes::cursorSliderValue(project().cursorScale); },
            [this](double value) { m_editor.look().setCursorScale(InspectorCursorSizes::cursorScale(value)); } },
        { InspectorCursorSizes::cursorSliderMinimum, InspectorCursorSizes::cursorSliderMaximum }, {}, {},
        [](double value) { return multiplierText(value); }, InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::cursor), true, true,
        m_services);
    m_size->setObjectName("inspectorCursor_size");
    m_style = new LiquidGroup("Style", { m_tileRow, m_size });
    stack->addWidget(m_style);

    m_smoothMotion = new LiquidToggleRow("Optimize Movement",
        { [project] { return project().cursorMotionSmoothingEnabled; },
            [this](bool on) { m_editor.look().setCursorMotionSmoothingEnabled(on); } },
        m_services);
    m_smoothMotion->setObjectName("inspectorCursor_smoothMotion");
    auto* help = new QLabel(cursorTabText("Smooths out small cursor jitters. Turn off to use the recorded movement as-is."));
    inspectorHelpTextStyle(*help);
    m_movement = new LiquidGroup("Movement", { m_smoothMotion, help });
    stack->addWidget(m_movement);

    m_showRing = new LiquidToggleRow("Show Ring",
        { [project] { return project().clickHighlightEnabled; }, [this](bool on) { m_editor.look().setClickHighlightEnabled(on); } }, m_services);
    m_showRing->setObjectName("inspectorCursor_showRing");
    m_clickHighlight = new LiquidGroup("Click Highlight", { m_showRing });
    stack->addWidget(m_clickHighlight);

    m_placeholder = makePlaceholder();
    stack->addWidget(m_placeholder);

    m_showKeystrokes = new LiquidToggleRow("Show Keystrokes",
        { [project] { return project().keystrokeOverlayEnabled; }, [this](bool on) { m_editor.look().setKeystrokeOverlayEnabled(on); } },
        m_services);
    m_showKeystrokes->setObjectName("inspectorCursor_showKeystrokes");
    m_keystrokeSize = new LiquidPillSlider(cursorTabText("Size"),
        { [project] { return InspectorCursorSizes::keystrokeSliderValue(project().keystrokeOverlayScale); },
            [this](double value) { m_editor.look().setKeystrokeOverlayScale(value); } },
        { InspectorCursorSizes::keystrokeMinimum, InspectorCursorSizes::keystrokeMaximum }, {}, {}, [](double value) { return multiplierText(value); },
        InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::cursor), true, true, m_services);
    m_keystrokeSize->setObjectName("inspectorCursor_keystrokeSize");
    m_removeKeystrokes = new DSButton(DSTextButtonStyle { 12, { 12, 9, 12, 9 }, 36 }, cursorTabText("Remove Keystrokes"));
    m_removeKeystrokes->setObjectName("inspectorCursor_removeKeystrokes");
    m_removeKeystrokes->setFont(DS::Typography::label());
    m_removeKeystrokes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_removeKeystrokes, &QAbstractButton::clicked, this, [this] { confirmRemovingKeystrokes(); });
    m_keystrokes = new LiquidGroup("Keystrokes", { m_showKeystrokes, m_keystrokeSize, m_removeKeystrokes });
    stack->addWidget(m_keystrokes);
    stack->addStretch(1);

    m_projectChanges = m_editor.project.changes().connect([this](const Project&) { m_laterSync.schedule(); });
    // The first look shows what is there, without fading anything in.
    m_placeholder->hide();
    m_movement->hide();
    m_keystrokes->hide();
    sync();
}

InspectorCursorTab::~InspectorCursorTab()
{
    m_projectChanges.disconnect();
    delete m_confirmation;
}

QWidget* InspectorCursorTab::makeTileRow()
{
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (std::size_t index = 0; index < offeredCursorStyles.size(); ++index) {
        const CursorStyle style = offeredCursorStyles[index];
        auto* tile = new LiquidCursorTile(false, [this, style] { m_editor.look().applyCursorStyleSelection(style); }, CursorStyleGlyph::painter(style), 32);
        tile->setObjectName(inspectorIdentifier("cursorStyle_", style));
        tile->setAccessibleName(QString::fromStdString(displayName(style)));
        tile->setMinimumWidth(10);
        grid->addWidget(tile, 0, int(index));
        grid->setColumnStretch(int(index), 1);
        m_tiles[index] = tile;
    }
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

QWidget* InspectorCursorTab::makePlaceholder()
{
    auto* placeholder = new QWidget;
    placeholder->setObjectName("inspectorCursor_placeholder");
    auto* column = DS::column(12, placeholder);
    column->setContentsMargins(16, 24, 16, 24);
    QFont hero = DS::Icon::hero();
    hero.setPixelSize(hero.pixelSize() * 4 / 3);
    auto* symbol = DS::symbolLabel("cursorarrow.slash", hero, DS::Colors::resolved(DS::Colors::System::tertiaryLabel));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = DS::textLabel(cursorTabText("No cursor data recorded"), DS::Typography::label(), DS::Colors::resolved(DS::Colors::System::label), true);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* detail = DS::textLabel(placeholderDetailText(m_editor.project->cursorEmbeddedInVideo), DS::Typography::caption(),
        DS::Colors::resolved(DS::Colors::System::secondaryLabel), true);
    detail->setObjectName("inspectorCursor_placeholderDetail");
    detail->setAlignment(Qt::AlignHCenter);
    column->addWidget(detail);
    m_placeholderDetail = detail;
    placeholder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return placeholder;
}

QString InspectorCursorTab::placeholderDetailText(bool cursorEmbeddedInVideo)
{
    // A movie whose pointer the desktop drew in cannot get one from a recording made another way.
    if (cursorEmbeddedInVideo)
        return cursorTabText(embeddedCursorDetail);
    return cursorTabText("Record a screen capture with cursor tracking to see cursor styling.");
}

LiquidCursorTile& InspectorCursorTab::tile(CursorStyle style) const
{
    for (std::size_t index = 0; index < offeredCursorStyles.size(); ++index) {
        if (offeredCursorStyles[index] == style)
            return *m_tiles[index];
    }
    throw std::out_of_range("no tile for the cursor style");
}

bool InspectorCursorTab::hasRecordedKeystrokes() const
{
    const auto& recording = m_editor.project->keystrokeRecording;
    return recording && !recording->events.empty();
}

void InspectorCursorTab::sync()
{
    m_laterSync.done();
    const Project& project = *m_editor.project;
    const bool hasCursorData = m_editor.look().hasCursorData();
    const bool showsCursor = project.cursorStyle != CursorStyle::none;
    const DSAnimation fade = DS::Motion::hover;

    for (std::size_t index = 0; index < offeredCursorStyles.size(); ++index)
        m_tiles[index]->setActive(offeredCursorStyles[index] == project.cursorStyle);
    m_tileRow->setObjectName(inspectorIdentifier("cursorStyleSelection_", project.cursorStyle));
    InspectorFade::setShown(*m_style, hasCursorData, fade);
    InspectorFade::setShown(*m_size, showsCursor, fade);
    InspectorFade::setShown(*m_movement, hasCursorData && showsCursor, fade);
    InspectorFade::setShown(*m_clickHighlight, hasCursorData, fade);
    InspectorFade::setShown(*m_placeholder, !hasCursorData, fade);
    m_placeholderDetail->setText(placeholderDetailText(project.cursorEmbeddedInVideo));

    const bool hasKeystrokes = hasRecordedKeystrokes();
    InspectorFade::setShown(*m_keystrokes, hasKeystrokes, fade);
    InspectorFade::setShown(*m_keystrokeSize, project.keystrokeOverlayEnabled, fade);
    m_removeKeystrokes->setEnabled(hasKeystrokes);
    m_removeKeystrokes->setLabelColor(DS::Colors::resolved(hasKeystrokes ? DS::Colors::System::red : DS::Colors::System::tertiaryLabel));

    m_size->refreshValue();
    m_keystrokeSize->refreshValue();
    m_smoothMotion->refreshValue();
    m_showRing->refreshValue();
    m_showKeystrokes->refreshValue();
}

void InspectorCursorTab::confirmRemovingKeystrokes()
{
    if (m_confirmation || !hasRecordedKeystrokes())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, cursorTabText("Remove Keystrokes?"), cursorTabText("Remove Keystrokes?"), QMessageBox::NoButton, this);
    box->setObjectName("inspectorCursor_removeKeystrokesConfirmation");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(cursorTabText("The shortcuts recorded with this project will be deleted, not just hidden. New recordings still follow "
                                 "Automatically record shortcuts in Settings. You can undo this."));
    auto* remove = box->addButton(cursorTabText("Remove"), QMessageBox::DestructiveRole);
    remove->setObjectName("inspectorCursor_removeKeystrokesConfirm");
    auto* cancel = box->addButton(cursorTabText("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName("inspectorCursor_removeKeystrokesCancel");
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirmation = box;
    m_modalScope = std::make_unique<ExpectedModalAppHangScope::Entered>(CrashReporter::expectedModalScope());
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        m_modalScope.reset();
        if (box->clickedButton() == remove)
            m_editor.look().removeKeystrokeRecording();
        sync();
    });
    box->open();
}

}
