#include "app/ui/editor/inspector/ZoomPanel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/Components/SidebarNestedHeader.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

std::string localized(const char* text) { return Localizer::shared().localizedString(text); }

// The way back to the tabs: the back chevron in a 28-point frame beside the section's title, with the
// hover wash of radius 8 over the whole label and 8 points to spare after the title.
class ZoomPanelBackButton final : public QAbstractButton {
public:
    explicit ZoomPanelBackButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName("zoomInspector_back");
        setAccessibleName(QString::fromStdString(localized("Selected Region")));
        setCursor(Qt::ArrowCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(10);
        auto* chevron = new QLabel;
        chevron->setFixedSize(28, 28);
        chevron->setAlignment(Qt::AlignCenter);
        chevron->setPixmap(DS::Icon::symbol("chevron.left", DS::Icon::control(), DS::Colors::resolved(DS::Colors::System::secondaryLabel),
            devicePixelRatioF()));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* title = new SidebarNestedHeader("Selected Region");
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        row->addWidget(title);
        hoverHighlight(*this, 8);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return layout()->sizeHint().expandedTo({ 0, 28 }); }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& point) const override { return DSShapes::roundedRectangle(QRectF(rect()), 8).contains(point); }
};

}

ZoomPanel::ZoomPanel(EditorViewModel& editor, Services services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_services(std::move(services))
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("zoomInspector_root");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* header = new QWidget;
    header->setObjectName("zoomInspector_selectedHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    m_back = new ZoomPanelBackButton(header);
    headerRow->addWidget(m_back);
    headerRow->addStretch(1);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_editor.zoom().selectedZoomSpanId().set(std::nullopt); });
    column->addWidget(header);

    const auto span = [this] { return m_editor.zoom().selectedZoomSpan(); };
    m_level = new LiquidPillSlider(QString::fromStdString(localized("Zoom Level")),
        { [span] { return span() ? span()->zoomLevel : 1.0; },
            [this, span](double level) {
                if (const auto selected = span())
                    m_editor.zoom().setZoomLevel(selected->id, level);
            } },
        { 1, 4 }, {}, { 1.5, 2.0, 2.5, 3.0, 3.5 }, [](double value) { return fixedPointText(value, 2) + "x"; }, {}, true, true,
        m_services.controls);
    m_level->setObjectName("zoomInspector_zoomLevel");
    column->addWidget(m_level);

    m_modeSection = new QWidget;
    auto* modeColumn = new QVBoxLayout(m_modeSection);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(8);
    m_mode = new LiquidSegmentedControl<ZoomMode>({ { ZoomMode::automatic, localized("Auto"), "zoomInspector_modeAuto" },
                                                      { ZoomMode::manual, localized("Manual"), "zoomInspector_modeManual" } },
        { [span] { return span() ? span()->mode : ZoomMode::automatic; },
            [this, span](ZoomMode mode) {
                if (const auto selected = span())
                    m_editor.zoom().setZoomMode(selected->id, mode);
            } },
        LiquidSegmentedSize::modeSwitch, m_services.controls);
    m_mode->setObjectName("zoomInspector_mode");
    modeColumn->addWidget(m_mode);
    m_hint = DS::textLabel(QString::fromStdString(localized("Automatically frames the action you’re focusing on")), DS::Typography::caption(),
        DS::Colors::resolved(DS::Colors::System::tertiaryLabel), true);
    m_hint->setObjectName("zoomInspector_autoHint");
    modeColumn->addWidget(m_hint);
    column->addWidget(m_modeSection);

    m_remove = new DSButton(DSTextButtonStyle::regular(), QString::fromStdString(localized("Remove Zoom Region")));
    m_remove->setObjectName("zoomInspector_delete");
    m_remove->setFont(DS::Typography::label());
    m_remove->setLabelColor(DS::Colors::resolved(DS::Colors::System::red));
    m_remove->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        if (m_spanID)
            m_editor.zoom().removeZoomSpan(*m_spanID);
    });
    column->addWidget(m_remove);
    column->addStretch(1);

    m_connections.push_back(m_editor.objectWillChange().connect([this](auto&&...) { m_laterSync.schedule(); }));
    sync();
}

ZoomPanel::~ZoomPanel() { m_connections.clear(); }

void ZoomPanel::sync()
{
    m_laterSync.done();
    const auto span = m_editor.zoom().selectedZoomSpan();
    m_spanID = span ? std::optional(span->id) : std::nullopt;
    setVisible(span.has_value());
    if (!span) {
        m_shownMode.reset();
        // The editor goes with the panel; the next manual span gets a new one.
        delete std::exchange(m_focusEditor, nullptr);
        return;
    }
    m_level->refreshValue();
    m_mode->refreshSelection();
    const bool manual = span->mode == ZoomMode::manual;
    const bool modeChanged = m_shownMode && *m_shownMode != span->mode && isVisible();
    m_shownMode = span->mode;
    if (manual && !m_focusEditor) {
        m_focusEditor = new ManualFocusEditor(m_editor, *span, m_services.focusEditor);
        static_cast<QVBoxLayout*>(m_modeSection->layout())->addWidget(m_focusEditor);
        if (modeChanged)
            InspectorFade::in(*m_focusEditor, DS::Motion::hover);
    } else if (manual) {
        m_focusEditor->setSpan(*span);
    } else {
        delete std::exchange(m_focusEditor, nullptr);
    }
    if (m_focusEditor)
        m_focusEditor->show();
    if (!manual && modeChanged)
        InspectorFade::in(*m_hint, DS::Motion::hover);
    m_hint->setVisible(!manual);
}

}
