#include "app/ui/editor/annotations/AnnotationStyleControls.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotations/AnnotationColorPopoverContent.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/text/FixedPointText.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

namespace {

void drawText(QPainter& painter, const QRectF& frame, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(frame, Qt::AlignCenter, text);
}

// A tool with a style of its own: the editor gives it a style source even with nothing selected.
bool isStyledTool(const std::optional<DrawTool>& tool) { return EditorAnnotations::annotationStyleSource(tool, std::nullopt).has_value(); }

bool isUnstyledKind(const Annotation& annotation)
{
    return std::holds_alternative<Annotation::Highlight>(annotation.kind) || std::holds_alternative<Annotation::Loupe>(annotation.kind)
        || std::holds_alternative<Annotation::Mosaic>(annotation.kind);
}

}

AnnotationPropertyButton::AnnotationPropertyButton(EditorViewModel& viewModel, std::string tooltip, std::function<void()> action, Content content, QWidget* parent)
    : QAbstractButton(parent)
    , m_viewModel(viewModel)
    , m_action(std::move(action))
    , m_content(std::move(content))
{
    setFixedSize(width, height);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSHoverAnimation(*this, [this] {
        m_tooltip->setHovered(m_hover->isHovering());
        update();
    });
    const bool isScreenshot = viewModel.project->mediaKind == MediaKind::screenshot;
    editorToolbarKeyboardFocus(*this, cornerRadius, {
        .onActivate = [this] {
            if (m_action)
                m_action();
        },
        .onSpace = {},
        .onFocusChange = [this](bool focused) { m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, focused); },
        .spaceActivates = isScreenshot,
    });
    m_tooltip = editorToolbarTooltip(*this, std::move(tooltip));
}

AnnotationPropertyButton::~AnnotationPropertyButton() { m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, false); }

void AnnotationPropertyButton::setActive(bool active)
{
    m_isActive = active;
    m_tooltip->setSuppressed(active);
    update();
}

void AnnotationPropertyButton::setTooltip(std::string text) { m_tooltip->setText(std::move(text)); }

void AnnotationPropertyButton::setContent(Content content)
{
    m_content = std::move(content);
    update();
}

// An open popover's button shows its fill; the hover plate only on the others.
double AnnotationPropertyButton::hoverFillOpacity() const { return m_isActive ? 0 : m_hover->amount(); }

bool AnnotationPropertyButton::isHovering() const { return m_hover->isHovering(); }

QColor AnnotationPropertyButton::foreground() const
{
    return DS::Colors::resolved(m_isActive ? DS::Colors::System::label : DS::Colors::System::secondaryLabel);
}

// A button that goes leaves no focus record behind.
void AnnotationPropertyButton::hideEvent(QHideEvent* event)
{
    m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, false);
    QAbstractButton::hideEvent(event);
}

void AnnotationPropertyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    paintToolbarButtonPlates(painter, frame, cornerRadius, activeFillOpacity(), hoverFillOpacity());
    if (m_content)
        m_content(painter, frame, foreground());
}

AnnotationStyleControls::AnnotationStyleControls(EditorViewModel& viewModel, Bindings bindings, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_bindings(std::move(bindings))
    , m_laterRefresh(*this, [this] { refresh(); })
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_color = new AnnotationPropertyButton(viewModel, localizedText("Color").toStdString(), [this] { toggleColor(); }, {}, this);
    m_color->setObjectName("videoAnnotation_color");
    m_color->setAccessibleName(localizedText("Color"));
    m_size = new AnnotationPropertyButton(viewModel, {}, [this] { toggleSize(); }, {}, this);
    m_size->setObjectName("annotationToolbar_sizeButton");
    m_textBackground = new AnnotationPropertyButton(viewModel, {}, [this] { toggleTextBackground(); }, {}, this);
    m_textBackground->setObjectName("annotationToolbar_textBackground");
    row->addWidget(m_color);
    row->addWidget(m_size);
    row->addWidget(m_textBackground);
    m_connections.push_back(viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

// The popovers go with the controls, committing what they edited.
AnnotationStyleControls::~AnnotationStyleControls()
{
    m_connections.clear();
    const bool hadPopover = m_colorPopover || m_sizePopover;
    delete m_colorPopover.data();
    delete m_sizePopover.data();
    if (hadPopover)
        m_viewModel.annotations().flushPendingAnnotationEdit();
}

std::string AnnotationStyleControls::sizeLabel() const
{
    const auto& annotations = m_viewModel.annotations();
    const char* label = annotations.effectiveAnnotationIsText() ? "Font Size" : annotations.effectiveAnnotationIsNumber() ? "Size" : "Stroke Width";
    return localizedText(label).toStdString();
}

bool AnnotationStyleControls::showsStyle() const
{
    if (const auto selected = m_viewModel.annotations().selectedAnnotation(); selected && !isUnstyledKind(*selected))
        return true;
    return isStyledTool(*m_viewModel.activeDrawTool);
}

std::pair<double, double> AnnotationStyleControls::sizeRange() const
{
    const auto& annotations = m_viewModel.annotations();
    if (annotations.effectiveAnnotationIsText())
        return { 20, 100 };
    if (annotations.effectiveAnnotationIsNumber())
        return { 12, 80 };
    return { 1, 8 };
}

void AnnotationStyleControls::toggleColor()
{
    m_viewModel.annotations().finishAnnotationTextInput();
    m_bindings.popoverAnnotationID.set(*m_viewModel.annotations().selectedAnnotationId());
    m_bindings.showsSize.set(false);
    m_bindings.showsColor.set(!m_bindings.showsColor.get());
    refresh();
}

void AnnotationStyleControls::toggleSize()
{
    m_viewModel.annotations().finishAnnotationTextInput();
    m_bindings.popoverAnnotationID.set(*m_viewModel.annotations().selectedAnnotationId());
    m_bindings.showsColor.set(false);
    m_bindings.showsSize.set(!m_bindings.showsSize.get());
    refresh();
}

void AnnotationStyleControls::toggleTextBackground()
{
    auto& annotations = m_viewModel.annotations();
    annotations.finishAnnotationTextInput();
    m_bindings.showsColor.set(false);
    m_bindings.showsSize.set(false);
    annotations.setEffectiveAnnotationTextBackground(!annotations.effectiveAnnotationTextBackground());
    annotations.flushPendingAnnotationEdit();
    refresh();
}

void AnnotationStyleControls::refresh()
{
    m_laterRefresh.done();
    auto& annotations = m_viewModel.annotations();
    const bool chipColorOnly = annotations.selectedVideoAnnotationChipColor().has_value();
    const bool styled = !chipColorOnly && showsStyle();
    const bool isText = annotations.effectiveAnnotationIsText();
    const bool isNumber = annotations.effectiveAnnotationIsNumber();
    const RGBAColor color = annotations.effectiveAnnotationColor();
    const bool background = annotations.effectiveAnnotationTextBackground();

    m_color->setVisible(chipColorOnly || styled);
    m_color->setActive(m_bindings.showsColor.get());
    m_color->setAccessibleDescription(QString::fromStdString(color.hexString()));
    m_color->setContent([fill = AnnotationColorPopoverContent::drawnColor(color)](QPainter& painter, const QRectF& frame, const QColor&) {
        const QRectF circle(frame.center().x() - 10, frame.center().y() - 10, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        DSShapes::strokeInside(painter, circle, 10, DS::Colors::white(0.96 * 0.3), 2);
    });

    const QString sizeText = QString::fromStdString(sizeLabel());
    m_size->setVisible(styled);
    m_size->setActive(m_bindings.showsSize.get());
    m_size->setTooltip(sizeText.toStdString());
    m_size->setAccessibleName(sizeText);
    m_size->setAccessibleDescription(QString::fromStdString(fixedPointText(annotations.effectiveAnnotationSizeRatio() * 1000, 1)));
    m_size->setContent([isText, isNumber](QPainter& painter, const QRectF& frame, const QColor& foreground) {
        if (isText || isNumber) {
            drawText(painter, frame, "Aa", isText ? DS::Typography::badge() : DS::Typography::caption(), foreground);
            return;
        }
        const int side = QFontInfo(DS::Icon::control()).pixelSize();
        const QPixmap symbol = DSSymbol::pixmap("lineweight", side, foreground, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        painter.drawPixmap(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2), symbol);
    });

    const QString backgroundLabel = localizedText(background ? "Remove Background" : "Add Background");
    m_textBackground->setVisible(styled && isText);
    m_textBackground->setTooltip(backgroundLabel.toStdString());
    m_textBackground->setAccessibleName(backgroundLabel);
    m_textBackground->setAccessibleDescription(localizedText(background ? "On" : "Off"));
    m_textBackground->setContent([background, fill = AnnotationColorPopoverContent::drawnColor(color)](QPainter& painter, const QRectF& frame, const QColor&) {
        if (!background) {
            drawText(painter, frame, "A", DS::Typography::badge(), fill);
            return;
        }
        const QRectF plate(frame.center().x() - 10, frame.center().y() - 7, 20, 14);
        painter.fillPath(DSShapes::roundedRectangle(plate, 6), fill);
        drawText(painter, plate, "A", DS::Typography::value(), DS::Colors::toQColor(DS::Colors::white(0.96)));
    });

    // The row keeps the size of the buttons it shows, also where no layout places it.
    adjustSize();
    syncPopovers();
}

AnnotationColorPopoverContent* AnnotationStyleControls::colorContent() const
{
    return m_colorPopover ? static_cast<AnnotationColorPopoverContent*>(m_colorPopover->content()) : nullptr;
}

LiquidCompactSlider* AnnotationStyleControls::sizeSlider() const
{
    return m_sizePopover ? m_sizePopover->content()->findChild<LiquidCompactSlider*>("videoAnnotation_size") : nullptr;
}

// Opens and closes the popovers as the host's flags say; a popover that goes commits the pending edit,
// and the colour popover always opens again on its palette.
void AnnotationStyleControls::syncPopovers()
{
    auto& annotations = m_viewModel.annotations();
    const auto dismiss = [this] {
        m_bindings.showsColor.set(false);
        m_bindings.showsSize.set(false);
        refresh();
    };
    if (m_bindings.showsColor.get() && m_color->isVisible() && !m_colorPopover) {
        auto* content = new AnnotationColorPopoverContent(
            { [this] { return m_showsCustomColor; },
                [this](bool shows) {
                    m_showsCustomColor = shows;
                    if (auto* face = colorContent())
                        face->refresh();
                    if (m_colorPopover)
                        m_colorPopover->fitContent();
                } },
            { [this] { return m_viewModel.annotations().effectiveAnnotationColor(); },
                [this](RGBAColor color) { m_viewModel.annotations().setEffectiveAnnotationColor(color); } },
            [this](const RGBAColor& color) {
                m_viewModel.annotations().setEffectiveAnnotationColor(color);
                m_viewModel.annotations().flushPendingAnnotationEdit();
                m_bindings.showsColor.set(false);
                refresh();
            });
        m_colorPopover = new DSPopover(*m_color, content, AnnotationColorPopoverContent::pickerWidth, dismiss, DSPopover::Edge::bottom);
        m_colorPopover->show();
    } else if (!m_bindings.showsColor.get() && m_colorPopover) {
        delete m_colorPopover.data();
        m_showsCustomColor = false;
        annotations.flushPendingAnnotationEdit();
    } else if (auto* face = colorContent()) {
        face->refresh();
    }

    if (m_bindings.showsSize.get() && m_size->isVisible() && !m_sizePopover) {
        QWidget* content = makeSizeContent();
        m_sizePopover = new DSPopover(*m_size, content, content->sizeHint().width(), dismiss, DSPopover::Edge::bottom);
        m_sizePopover->show();
    } else if (!m_bindings.showsSize.get() && m_sizePopover) {
        delete m_sizePopover.data();
        annotations.flushPendingAnnotationEdit();
    } else if (auto* slider = sizeSlider()) {
        slider->refreshValue();
    }
}

QWidget* AnnotationStyleControls::makeSizeContent()
{
    auto& annotations = m_viewModel.annotations();
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    const bool sized = annotations.effectiveAnnotationIsText() || annotations.effectiveAnnotationIsNumber();
    auto* caption = new QLabel(localizedText(sized ? "Size" : "Weight"), content);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(DS::Typography::caption());
    QPalette colors = caption->palette();
    colors.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    caption->setPalette(colors);
    row->addWidget(caption);
    const auto [lower, upper] = sizeRange();
    auto* slider = new LiquidCompactSlider(
        { [this] { return m_viewModel.annotations().effectiveAnnotationSizeRatio() * 1000; },
            [this](double value) { m_viewModel.annotations().setEffectiveAnnotationSize(value / 1000); } },
        lower, upper, std::nullopt, true, {},
        [this](bool editing) {
            if (!editing)
                m_viewModel.annotations().flushPendingAnnotationEdit();
        },
        {}, content);
    slider->setObjectName("videoAnnotation_size");
    slider->setAccessibleName(QString::fromStdString(sizeLabel()));
    slider->setAccessibilityValueText([](double value) { return fixedPointText(value, 1); });
    slider->setFixedSize(sliderWidth, sliderHeight);
    row->addWidget(slider);
    return content;
}

}
