// The kit's controls side by side in one window, for looking at them and driving them by hand under a
// display server (xdotool). Not part of the application. With --print-layout it prints where each named
// control lies on the screen once the window is shown.
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerBody.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatchGrid.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBorderTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanCaption.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeMotion.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanHandle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidImageBackgroundGrid.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuSurface.h"
#include "app/ui/kit/DesignSystem/Components/SidebarHoverBackground.h"
#include "app/ui/kit/DesignSystem/Components/SidebarNestedHeader.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPanel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSurfaceView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/GalleryEventLoop.h"
#include "app/ui/kit/tests/GalleryLayout.h"
#include "platform/text/NumberText.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {
namespace {

using DS::Colors::System;

QLabel* caption(const QString& text)
{
    return DS::textLabel(text, DS::Typography::caption(), DS::Colors::resolved(System::secondaryLabel), false);
}

QLabel* heading(const QString& text)
{
    return DS::textLabel(text, DS::Typography::sectionTitle(), DS::Colors::resolved(System::label), false);
}

QWidget* named(QWidget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QIcon symbol(const char* name)
{
    return QIcon(DS::Icon::symbol(name, DS::Icon::control(), DS::Colors::resolved(System::label)));
}

// A plain custom control that takes the kit's focus ring and hover wash, and counts its activations.
class FocusDemo final : public QWidget {
public:
    explicit FocusDemo(const QString& title, bool capsule)
        : m_title(title)
    {
        setFixedSize(150, 34);
        const auto activate = [this] {
            ++m_activations;
            update();
        };
        if (capsule)
            dsCapsuleKeyboardFocus(*this, 0.62, 1.5, activate);
        else
            dsKeyboardFocus(*this, 10, 0.62, 1.5, activate);
        hoverHighlight(*this, capsule ? 17 : 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LiquidCardBackground { .radius = 10 }.paint(painter, rect());
        painter.setPen(DS::Colors::resolved(System::label));
        painter.setFont(DS::Typography::controlLabel());
        painter.drawText(rect(), Qt::AlignCenter, QString("%1 (%2)").arg(m_title).arg(m_activations));
    }

private:
    QString m_title;
    int m_activations = 0;
};

// A button drawn only by its label, with the pressable style.
class PressableDemo final : public QAbstractButton {
public:
    explicit PressableDemo(const QString& title)
    {
        setText(title);
        setFixedSize(110, 32);
        new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.9 });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LiquidFloatingControlBackground { .radius = 10, .state = LiquidFloatingControlState::selected }.paint(painter, rect());
        painter.setPen(DS::Colors::resolved(System::label));
        painter.setFont(DS::Typography::controlLabel());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A grid of captioned rows under a heading.
class Section {
public:
    explicit Section(const QString& title)
        : m_grid(new QGridLayout(m_box))
    {
        m_grid->setHorizontalSpacing(16);
        m_grid->setVerticalSpacing(10);
        m_grid->addWidget(heading(title), 0, 0, 1, 6);
    }
    void addRow(const QString& title, std::initializer_list<QWidget*> widgets)
    {
        m_grid->addWidget(caption(title), m_row, 0);
        int column = 1;
        for (auto* widget : widgets)
            m_grid->addWidget(widget, m_row, column++, Qt::AlignLeft | Qt::AlignVCenter);
        ++m_row;
    }
    QWidget* finished()
    {
        m_grid->setColumnStretch(6, 1);
        return m_box;
    }

private:
    QWidget* m_box = new QWidget;
    QGridLayout* m_grid;
    int m_row = 1;
};

QWidget* buttons()
{
    Section section("Buttons");
    const auto icon = [](const char* name, DSIconButtonStyle style, const char* objectName) {
        auto* button = new DSButton(style);
        button->setIcon(symbol(name));
        button->setIconSize(QSize(14, 14));
        return named(button, objectName);
    };
    auto* disabledIcon = icon("arrow.clockwise", {}, "iconDisabled");
    disabledIcon->setEnabled(false);
    section.addRow("Icon", { icon("arrow.clockwise", {}, "iconRest"), icon("tray", { .isActive = true }, "iconActive"),
                       icon("trash", { .isActive = true, .tone = DS::Tone::danger }, "iconDanger"), disabledIcon });
    const auto text = [](const QString& title, DSTextButtonStyle style, const char* objectName) {
        auto* button = new DSButton(style, title);
        button->setFont(DS::Typography::controlLabel());
        return named(button, objectName);
    };
    auto* disabledText = text("Disabled", DSTextButtonStyle::regular(), "textDisabled");
    disabledText->setEnabled(false);
    section.addRow("Text", { text("Regular", DSTextButtonStyle::regular(), "textRegular"), text("Compact", DSTextButtonStyle::compact(), "textCompact"),
                       text("Pill", DSTextButtonStyle::pill(), "textPill"), disabledText });
    const auto prominent = [](const QString& title, DSProminentButtonStyle style, const char* objectName) {
        auto* button = new DSButton(style, title);
        button->setFont(DS::Typography::controlLabel());
        return named(button, objectName);
    };
    auto* disabledProminent = prominent("Disabled", {}, "prominentDisabled");
    disabledProminent->setEnabled(false);
    section.addRow("Prominent", { prominent("Export", {}, "prominentRegular"), prominent("Compact", { .cornerRadius = 6 }, "prominentCompact"),
                            disabledProminent });
    return section.finished();
}

QWidget* surfaces()
{
    Section section("Surfaces");
    const auto surface = [](LiquidSurface value, QSize size, const char* objectName) {
        auto* view = new LiquidSurfaceView(std::move(value));
        view->setFixedSize(size);
        return named(view, objectName);
    };
    section.addRow("Card", { surface(LiquidCardBackground { 12, false, false }, { 130, 52 }, "cardRest"),
                       surface(LiquidCardBackground { 12, true, false }, { 130, 52 }, "cardHovered"),
                       surface(LiquidCardBackground { 12, true, true }, { 130, 52 }, "cardActive") });
    using Prominence = LiquidFloatingSurfaceProminence;
    using Shadow = LiquidFloatingSurfaceShadow;
    section.addRow("Floating bar", { surface(LiquidFloatingBarBackground { 16, Prominence::standard, Shadow::standard }, { 150, 56 }, "barStandard"),
                               surface(LiquidFloatingBarBackground { 16, Prominence::capture, Shadow::rich }, { 150, 56 }, "barCaptureRich"),
                               surface(LiquidFloatingBarBackground { 16, Prominence::strong, Shadow::rich }, { 150, 56 }, "barStrongRich") });
    auto* track = new LiquidSurfaceView(LiquidTrackBackground { 8, false });
    track->setFixedSize(260, 40);
    track->setObjectName("track");
    // The track's owner tracks hover and passes it in.
    struct TrackHover final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* view = static_cast<LiquidSurfaceView*>(watched);
            if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
                view->setSurface(LiquidTrackBackground { 8, event->type() == QEvent::Enter });
            return false;
        }
    };
    track->installEventFilter(new TrackHover(track));
    section.addRow("Track", { track });
    using State = LiquidFloatingControlState;
    section.addRow("Floating control", { surface(LiquidFloatingControlBackground { 10, State::hovered, {} }, { 44, 32 }, "controlHovered"),
                                   surface(LiquidFloatingControlBackground { 10, State::selected, {} }, { 44, 32 }, "controlSelected"),
                                   surface(LiquidFloatingControlBackground { 10, State::destructive, {} }, { 44, 32 }, "controlDestructive"),
                                   surface(LiquidFloatingControlBackground { 10, State::destructive, DS::Colors::srgb(0.2, 0.5, 0.9) }, { 44, 32 },
                                       "controlOverride") });
    auto* panelContent = DS::textLabel("Inside a panel", DS::Typography::body(), DS::Colors::resolved(System::label), false);
    auto* panel = new LiquidPanel(18, 16, panelContent);
    panel->setObjectName("panel");
    panel->setFixedSize(260, 110);
    auto* pressable = new PressableDemo("Press me");
    pressable->setObjectName("pressable");
    auto* pressableDisabled = new PressableDemo("Disabled");
    pressableDisabled->setObjectName("pressableDisabled");
    pressableDisabled->setEnabled(false);
    section.addRow("Panel, pressable", { panel, pressable, pressableDisabled });
    return section.finished();
}

QWidget* focusAndHover()
{
    Section section("Focus and hover");
    section.addRow("Tab to focus", { named(new FocusDemo("Rounded", false), "focusRounded"), named(new FocusDemo("Capsule", true), "focusCapsule") });
    return section.finished();
}

LiquidSpanChrome::Content spanCaption(const QString& text, bool emphasized, LiquidSpanCaption::Placement placement = LiquidSpanCaption::Placement::centered)
{
    const LiquidSpanCaption caption { "plus.magnifyingglass", text, emphasized, placement, DS::Typography::caption() };
    return [caption](QPainter& painter, const QRectF& box) { caption.paint(painter, box.adjusted(8, 0, -8, 0)); };
}

// One span on a lane, to drive by hand: the pointer hovers it and engages the handle under it, a click
// selects or deselects it, and a held press grabs it.
class SpanDemo final : public QWidget {
public:
    SpanDemo()
        : m_motion(chrome(), [this] { update(); }, this)
    {
        setFixedSize(240, 44);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LiquidTrackBackground { 10, m_hovered }.paint(painter, QRectF(rect()).adjusted(0, 6, 0, -6));
        chrome().paint(painter, spanSpace(), m_motion.amounts());
    }
    void mouseMoveEvent(QMouseEvent* event) override { hover(event->position()); }
    void leaveEvent(QEvent*) override { hover(std::nullopt); }
    void mousePressEvent(QMouseEvent*) override { setGrabbed(true); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        setGrabbed(false);
        if (m_hovered) {
            m_selected = !m_selected;
            m_motion.follow(chrome());
            update();
        }
        hover(event->position());
    }

private:
    QRectF spanSpace() const { return QRectF(20, 6, 200, 32); }
    LiquidSpanChrome chrome() const
    {
        return { .width = 200, .height = 32, .radius = 10, .restFill = 0.18, .isSelected = m_selected, .isHovered = m_hovered,
            .isGrabbed = m_grabbed, .showsHandles = true, .engagedHandleEdges = m_engaged, .content = spanCaption("Drag me", m_selected) };
    }
    void hover(std::optional<QPointF> at)
    {
        const QRectF frame = chrome().frame(spanSpace());
        m_hovered = at && frame.contains(*at);
        m_engaged = {};
        if (m_hovered) {
            m_engaged.leading = LiquidSpanHandle { LiquidSpanHandle::Edge::leading }.column(frame).contains(*at);
            m_engaged.trailing = LiquidSpanHandle { LiquidSpanHandle::Edge::trailing }.column(frame).contains(*at);
        }
        m_motion.follow(chrome());
        update();
    }
    void setGrabbed(bool grabbed)
    {
        m_grabbed = grabbed && m_hovered;
        m_motion.follow(chrome());
        update();
    }

    bool m_selected = false;
    bool m_hovered = false;
    bool m_grabbed = false;
    LiquidSpanEdges m_engaged;
    LiquidSpanChromeMotion m_motion;
};

// A row of choices as the inspector places them: the four border styles and two cursor tiles, each
// selecting itself when tapped.
QWidget* tileRow()
{
    auto* row = new QWidget;
    auto* layout = DS::row(8, row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto tiles = std::make_shared<std::vector<LiquidThumbnailTile*>>();
    const auto select = [tiles](std::size_t chosen) {
        for (std::size_t index = 0; index < tiles->size(); ++index)
            (*tiles)[index]->setActive(index == chosen);
    };
    const RGBAColor border = DS::Colors::srgb(0.93, 0.36, 0.31);
    const std::vector<std::pair<LiquidBorderTilePreviewStyle, const char*>> styles { { LiquidBorderTilePreviewStyle::outline, "Outline" },
        { LiquidBorderTilePreviewStyle::inset, "Inset" }, { LiquidBorderTilePreviewStyle::glass, "Glass" },
        { LiquidBorderTilePreviewStyle::matte, "Matte" } };
    for (const auto& [style, name] : styles) {
        const std::size_t index = tiles->size();
        auto* tile = new LiquidBorderTile(index == 2, style, border, [select, index] { select(index); }, 14);
        tile->setAccessibleName(name);
        tile->setHelpText(QString("Use the %1 border").arg(name));
        tile->setObjectName(QString("borderTile_%1").arg(QString(name).toLower()));
        tiles->push_back(tile);
    }
    for (const char* symbolName : { "plus", "record.circle" }) {
        const std::size_t index = tiles->size();
        auto* tile = new LiquidCursorTile(false, [select, index] { select(index); }, [symbolName](QPainter& painter, const QRectF& square) {
            painter.drawPixmap(square.topLeft(), DSSymbol::pixmap(symbolName, static_cast<int>(square.width()),
                DS::Colors::resolved(System::label), painter.device()->devicePixelRatioF()));
        }, 22);
        tile->setObjectName(QString("cursorTile_%1").arg(index - 4));
        tiles->push_back(tile);
    }
    for (auto* tile : *tiles) {
        tile->setFixedWidth(68);
        tile->setFixedHeight(68);
        layout->addWidget(tile);
    }
    return row;
}

QWidget* spansAndTiles()
{
    Section section("Spans and tiles");
    const auto look = [](const char* name, bool selected, bool hovered, bool grabbed, bool outlined) {
        LiquidSpanChrome span { .width = 110, .height = 32, .radius = 10, .restFill = 0.16, .isSelected = selected, .isHovered = hovered,
            .isOutlined = outlined, .isGrabbed = grabbed, .showsHandles = true, .content = spanCaption("2.0x", selected) };
        auto* view = new LiquidSpanChromeView(std::move(span));
        view->setFixedSize(view->sizeHint());
        return named(view, name);
    };
    LiquidSpanChrome longCaption { .width = 150, .height = 32, .radius = 10, .restFill = 0.16,
        .content = spanCaption("A caption far too long for its span", false, LiquidSpanCaption::Placement::leading) };
    auto* longView = new LiquidSpanChromeView(std::move(longCaption));
    longView->setFixedSize(longView->sizeHint());
    auto* drive = new QWidget;
    auto* driveRow = DS::row(12, drive);
    driveRow->setContentsMargins(0, 0, 0, 0);
    driveRow->addWidget(named(new SpanDemo, "spanDemo"));
    driveRow->addWidget(named(longView, "spanLongCaption"));
    auto* looks = new QWidget;
    auto* looksRow = DS::row(4, looks);
    looksRow->setContentsMargins(0, 0, 0, 0);
    for (auto* view : { look("spanRest", false, false, false, false), look("spanHovered", false, true, false, false),
             look("spanSelected", true, false, false, false), look("spanGrabbed", true, false, true, false),
             look("spanOutlined", false, false, false, true) })
        looksRow->addWidget(view);
    section.addRow("Span looks", { looks });
    section.addRow("Span to drive", { drive });
    section.addRow("Tiles", { named(tileRow(), "tileRow") });
    return section.finished();
}

// The values the value controls edit, and what their edits report, shown beside them.
struct ValueControlsState {
    double size = 40;
    double speed = 1;
    double blur = 0.4;
    double corner = 16;
    int format = 1;
    int fill = 0;
    bool loop = false;
    bool looseSwitch = true;
    int edits = 0;
    QLabel* report = nullptr;

    void edited(bool editing)
    {
        if (editing)
            ++edits;
        report->setText(QString("size %1, speed %2x, edits begun %3, %4")
                            .arg(size, 0, 'f', 1)
                            .arg(speed, 0, 'f', 2)
                            .arg(edits)
                            .arg(editing ? "editing" : "idle"));
    }
};

QWidget* valueControls(ValueControlsState& state)
{
    Section section("Value controls");
    state.report = caption("");
    auto* size = new LiquidCompactSlider({ [&state] { return state.size; }, [&state](double value) { state.size = value; } }, 0, 100, std::nullopt, true,
        {}, [&state](bool editing) { state.edited(editing); });
    size->setFixedSize(180, 24);
    size->setAccessibleName("Size");
    auto* speed = new LiquidCompactSlider({ [&state] { return state.speed; }, [&state](double value) { state.speed = value; } }, 0.25, 4, 0.25, false,
        [](double value) { return QString::number(value, 'f', 2).toStdString() + "x"; }, [&state](bool editing) { state.edited(editing); });
    speed->setFixedSize(140, 22);
    section.addRow("Compact slider", { named(size, "sliderSize"), named(speed, "sliderSpeed"), state.report });
    state.edited(false);
    auto* blur = new LiquidPillSlider("Blur", { [&state] { return state.blur; }, [&state](double value) { state.blur = value; } }, { 0, 1 }, {}, { 0.5 },
        [](double value) { return std::to_string(int(std::lround(value * 100))) + "%"; }, [&state](bool editing) { state.edited(editing); });
    blur->setFixedWidth(300);
    auto* corner = new LiquidPillSlider("Corners", { [&state] { return state.corner; }, [&state](double value) { state.corner = value; } }, { 0, 40 },
        { 0, 8, 16, 24, 32, 40 }, {}, [](double value) { return std::to_string(int(std::lround(value))) + " pt"; },
        [&state](bool editing) { state.edited(editing); });
    corner->setFixedWidth(300);
    section.addRow("Pill slider", { named(blur, "pillBlur"), named(corner, "pillCorners") });
    auto* tabs = new LiquidSegmentedControl<int>({ { 0, "MP4", "gallery_format_mp4" }, { 1, "GIF", "gallery_format_gif" }, { 2, "PNG", "gallery_format_png" } },
        { [&state] { return state.format; }, [&state](int value) { state.format = value; } }, LiquidSegmentedSize::tab);
    tabs->setFixedWidth(306);
    auto* modes = new LiquidSegmentedControl<int>({ { 0, "Solid", "gallery_fill_solid" }, { 1, "Gradient", "gallery_fill_gradient" } },
        { [&state] { return state.fill; }, [&state](int value) { state.fill = value; } }, LiquidSegmentedSize::modeSwitch);
    modes->setFixedWidth(220);
    section.addRow("Segmented", { named(tabs, "segmentedTabs"), named(modes, "segmentedModes") });
    auto* loose = new LiquidToggle({ [&state] { return state.looseSwitch; }, [&state](bool value) { state.looseSwitch = value; } });
    auto* row = new LiquidToggleRow("Loop", { [&state] { return state.loop; }, [&state](bool value) { state.loop = value; } });
    row->setFixedWidth(280);
    section.addRow("Toggle", { named(loose, "toggleAlone"), named(row, "toggleRow") });
    return section.finished();
}

// A dropdown button: the trigger's content in a plain button that tracks the pointer and opens a menu
// drawn on the menu surface inside the window.
class DropdownDemo final : public QAbstractButton {
public:
    DropdownDemo(QWidget& window, std::vector<std::string> choices)
        : m_choices(std::move(choices))
        , m_content(new LiquidDropdownTriggerContent({ .title = m_choices[0], .reservedTitles = m_choices },
              DS::symbolLabel("camera.viewfinder", DS::Icon::control(), DS::Colors::resolved(System::secondaryLabel)), this))
    {
        setAttribute(Qt::WA_Hover);
        setFixedSize(m_content->sizeHint());
        m_content->setGeometry(rect());
        std::vector<QWidget*> rows;
        for (std::size_t index = 0; index < m_choices.size(); ++index) {
            if (index == 2)
                rows.push_back(new LiquidMenuDivider);
            auto* row = new QPushButton(QString::fromStdString(m_choices[index]));
            row->setFlat(true);
            row->setFixedSize(200, 28);
            connect(row, &QPushButton::clicked, this, [this, index] { choose(index); });
            rows.push_back(row);
        }
        m_menu = new LiquidMenuSurface(200, rows, &window);
        m_menu->setObjectName("dropdownMenu");
        m_menu->hide();
        connect(this, &QAbstractButton::clicked, this, [this] { present(!m_menu->isVisible()); });
    }

protected:
    void paintEvent(QPaintEvent*) override { }
    void enterEvent(QEnterEvent*) override { configure([](auto& configuration) { configuration.isHovering = true; }); }
    void leaveEvent(QEvent*) override { configure([](auto& configuration) { configuration.isHovering = false; }); }

private:
    template<typename Change>
    void configure(Change change)
    {
        auto configuration = m_content->configuration();
        change(configuration);
        m_content->setConfiguration(configuration);
    }
    void present(bool shown)
    {
        configure([shown](auto& configuration) { configuration.isPresented = shown; });
        if (!shown) {
            m_menu->hide();
            return;
        }
        m_menu->adjustSize();
        m_menu->move(mapTo(window(), QPoint(0, height())));
        m_menu->raise();
        m_menu->show();
    }
    void choose(std::size_t index)
    {
        configure([&](auto& configuration) { configuration.title = m_choices[index]; });
        present(false);
    }

    std::vector<std::string> m_choices;
    LiquidDropdownTriggerContent* m_content;
    LiquidMenuSurface* m_menu = nullptr;
};

// The values the image grid edits.
struct BackgroundState {
    CanvasBackgroundPreset selection = CanvasBackgroundPreset::gloss0;
    std::optional<std::filesystem::path> custom;
    std::vector<std::filesystem::path> customs;
    LiquidImageBackgroundGrid* grid = nullptr;
};

QWidget* inspectorBlocks(QWidget& window, BackgroundState& state, const std::vector<std::filesystem::path>& customs)
{
    Section section("Inspector blocks");
    auto* crop = new DropdownDemo(window, { "Freeform", "16:9", "4:3", "1:1" });
    auto* row = new QWidget;
    row->setFixedSize(200, 30);
    auto* rowLayout = DS::row(8, row);
    rowLayout->setContentsMargins(8, 0, 8, 0);
    rowLayout->addWidget(new SidebarNestedHeader("Zoom span"));
    sidebarHover(*row, 8);
    auto* options = DS::symbolLabel("questionmark.circle", DS::Icon::control(), DS::Colors::resolved(System::secondaryLabel));
    section.addRow("Group", { named(new LiquidGroup("Crop", options, { named(crop, "dropdownCrop"), named(row, "sidebarRow") }), "groupCrop") });
    state.customs = customs;
    state.grid = new LiquidImageBackgroundGrid({ .selection = { [&state] { return state.selection; }, [&state](CanvasBackgroundPreset preset) { state.selection = preset; } },
        .customURL = { [&state] { return state.custom; }, [&state](std::optional<std::filesystem::path> url) { state.custom = url; } },
        .customURLs = customs,
        .onSelectCustom = [&state](const std::filesystem::path& url) {
            state.custom = url;
            state.grid->refreshSelection();
        } });
    state.grid->setFixedWidth(560);
    section.addRow("Image backgrounds", { named(state.grid, "imageGrid") });
    return section.finished();
}

// The colours the pickers edit, with captions that read them out.
struct ColorState {
    RGBAColor solid { 0.93, 0.36, 0.31, 1 };
    RGBAColor background { 0.2, 0.4, 0.6, 1 };
    std::vector<RGBAColor> gradient { { 0.95, 0.45, 0.2, 1 }, { 0.35, 0.2, 0.85, 1 } };
    double angle = 90;
    CanvasBackgroundMode mode = CanvasBackgroundMode::preset;
    std::optional<CanvasMeshGradient> mesh;
    QLabel* report = nullptr;
    QLabel* backgroundReport = nullptr;
    MixedColorBackgroundSwatchGrid* grid = nullptr;

    void show()
    {
        report->setText(QString::fromStdString(solid.hexString() + " · alpha " + NumberText::shortest(solid.a)));
        std::string stops;
        for (const auto& color : gradient)
            stops += (stops.empty() ? "" : " ") + color.hexString();
        backgroundReport->setText(QString::fromStdString(std::string(rawValue(mode)) + " · " + background.hexString() + " · " + stops + " · " +
            NumberText::shortest(angle) + "°"));
        if (grid) {
            auto values = grid->values();
            values.activeMode = mode;
            values.meshSelection = mesh;
            grid->setValues(std::move(values));
        }
    }
};

QWidget* colorControls(ColorState& state)
{
    Section section("Colour");
    state.report = caption("");
    state.report->setObjectName("colorReport");
    state.backgroundReport = caption("");
    state.backgroundReport->setObjectName("backgroundReport");
    auto* picker = new HSBColorPickerView({ [&state] { return state.solid; },
                                              [&state](RGBAColor color) {
                                                  state.solid = color;
                                                  state.show();
                                              } },
        "galleryPicker");
    picker->setFixedWidth(232);
    auto* body = new ColorBackgroundPickerBody({ [&state] { return state.background; },
                                                   [&state](RGBAColor color) {
                                                       state.background = color;
                                                       state.show();
                                                   } },
        { [&state] { return state.gradient; },
            [&state](std::vector<RGBAColor> colors) {
                state.gradient = std::move(colors);
                state.show();
            } },
        { [&state] { return state.mode; },
            [&state](CanvasBackgroundMode mode) {
                state.mode = mode;
                state.show();
            } },
        ColorBackgroundPickerMode::solid,
        LiquidBinding<double> { [&state] { return state.angle; },
            [&state](double angle) {
                state.angle = angle;
                state.show();
            } });
    body->setObjectName("galleryBackgroundPicker");
    // Recommendations as a recording's colours would give them, and a few meshes.
    MixedColorBackgroundSwatchGrid::Values values { .solidRecommendations = { { 0.16, 0.2, 0.32, 1 }, { 0.78, 0.82, 0.9, 1 } },
        .gradientRecommendations = { { { 0.3, 0.5, 0.9, 1 }, { 0.1, 0.15, 0.4, 1 } } },
        .showsTransparentOption = true,
        .activeMode = state.mode };
    for (int index = 0; index < 10; ++index) {
        const double hue = index / 10.0;
        values.meshRecommendations.push_back({ .nodes = { { .x = 0.25, .y = 0.3, .color = RGBAColor::fromHSB({ hue, 0.7, 0.9 }, 1) },
                                                   { .x = 0.75, .y = 0.7, .color = RGBAColor::fromHSB({ hue + 0.3, 0.6, 0.8 }, 1) } },
            .baseColor = RGBAColor::fromHSB({ hue, 0.5, 0.3 }, 1),
            .seed = std::uint64_t(index) });
    }
    state.grid = new MixedColorBackgroundSwatchGrid(
        { .solidSelection = { [&state] { return state.background; },
              [&state](RGBAColor color) {
                  state.background = color;
                  state.show();
              } },
            .gradientSelection = { [&state] { return state.gradient; },
                [&state](std::vector<RGBAColor> colors) {
                    state.gradient = std::move(colors);
                    state.show();
                } },
            .mode = { [&state] { return state.mode; },
                [&state](CanvasBackgroundMode mode) {
                    state.mode = mode;
                    state.show();
                } },
            .onSelectMesh = [&state](const CanvasMeshGradient& mesh) {
                state.mesh = mesh;
                state.mode = CanvasBackgroundMode::meshGradient;
                state.show();
            },
            .onSelectGradientPreset = [&state](const std::vector<RGBAColor>& colors) {
                state.gradient = colors;
                state.mode = CanvasBackgroundMode::gradient;
                state.show();
            },
            .gradientAngle = LiquidBinding<double> { [&state] { return state.angle; },
                [&state](double angle) {
                    state.angle = angle;
                    state.show();
                } } },
        values);
    state.grid->setFixedWidth(300);
    state.show();
    section.addRow("HSB picker", { picker });
    section.addRow("Bound colour", { state.report });
    section.addRow("Background picker", { body });
    section.addRow("Background", { state.backgroundReport });
    section.addRow("Swatch grid", { state.grid });
    return section.finished();
}

}
}

int main(int argc, char** argv)
{
    using namespace kestrovane;
    QApplication application(argc, argv);
    KestrovaneAppearance::applyToApplication();
    // The sliders end their keyboard edits through the main thread's executor.
    GalleryEventLoop loop;
    ValueControlsState values;
    BackgroundState backgrounds;
    ColorState colors;
    // Custom pictures for the grid: the files named on the command line after the options.
    std::vector<std::filesystem::path> customs;
    for (int index = 1; index < argc; ++index) {
        if (argv[index][0] != '-')
            customs.emplace_back(argv[index]);
    }
    auto* root = new QWidget;
    root->setObjectName("kitGallery");
    root->setWindowTitle("Kestrovane kit gallery");
    // Two columns: the first steps of the kit, and the controls built on them.
    auto* columns = DS::row(32, root);
    columns->setContentsMargins(24, 20, 24, 24);
    auto* first = DS::column(22);
    first->addWidget(buttons());
    first->addWidget(surfaces());
    first->addWidget(focusAndHover());
    first->addWidget(spansAndTiles());
    first->addStretch(1);
    auto* second = DS::column(22);
    second->addWidget(valueControls(values));
    second->addWidget(inspectorBlocks(*root, backgrounds, customs));
    second->addStretch(1);
    auto* third = DS::column(22);
    third->addWidget(colorControls(colors));
    third->addStretch(1);
    columns->addLayout(first);
    columns->addLayout(second);
    columns->addLayout(third);
    KestrovaneAppearance::hostingView(root);
    root->resize(1960, 1000);
    root->move(0, 0);
    root->show();
    const bool geometry = argc > 1 && std::strcmp(argv[1], "--print-layout") == 0;
    if (geometry)
        QTimer::singleShot(500, root, [root] { printLayout(*root); });
    return application.exec();
}
