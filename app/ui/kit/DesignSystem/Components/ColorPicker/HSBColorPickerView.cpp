#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"

#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientValueSlider.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorSampler.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cstring>

namespace kestrovane {

using DS::Colors::System;

namespace {

bool sameBits(const RGBAColor& a, const RGBAColor& b)
{
    return std::memcmp(&a, &b, sizeof(RGBAColor)) == 0;
}

bool sameRGB(const RGBAColor& a, const RGBAColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

}

// The bound colour in a circle, with its alpha.
class HSBColorPickerView::Swatch final : public QWidget {
public:
    explicit Swatch(std::function<RGBAColor()> color)
        : m_color(std::move(color))
    {
        setFixedSize(32, 32);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::toQColor(m_color().normalized()));
        painter.drawEllipse(bounds);
        const RGBAColor border = DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0.3);
        DSShapes::strokeInside(painter, bounds, bounds.width() / 2, border, 1);
    }

private:
    std::function<RGBAColor()> m_color;
};

HSBColorPickerView::HSBColorPickerView(LiquidBinding<RGBAColor> rgba, std::string accessibilityIDPrefix, QWidget* parent)
    : QWidget(parent)
    , m_rgba(std::move(rgba))
    , m_prefix(std::move(accessibilityIDPrefix))
    , m_pendingInputOwner(Uuid::random())
{
    const RGBAColor bound = boundColor();
    const RGBAColor::HSB hsb = bound.hsb();
    m_hue = hsb.hue;
    m_saturation = hsb.saturation;
    m_brightness = hsb.brightness;
    m_hexDraft = HexColorDraft::reset(bound);
    m_observedColor = bound;
    setObjectName(QString::fromStdString(m_prefix + "_root"));

    m_area = new SBArea([this] { return m_hue; }, { [this] { return m_saturation; }, [this](double value) { m_saturation = value; } },
        { [this] { return m_brightness; }, [this](double value) { m_brightness = value; } }, [this] { applyHSB(); });
    m_area->setFixedHeight(150);
    m_hueSlider = new GradientValueSlider({ [this] { return m_hue; },
                                              [this](double value) {
                                                  m_hue = value;
                                                  applyHSB();
                                              } },
        GradientValueSlider::hueColors());
    m_hueSlider->setFixedHeight(16);

    m_eyedropper = new DSButton(DSIconButtonStyle { .cornerRadius = 8, .size = 32, .isActive = false, .tone = DS::Tone::neutral });
    auto* symbol = DS::symbolLabel("eyedropper", DS::Icon::control(), DS::Colors::resolved(System::secondaryLabel));
    m_eyedropper->setContent(symbol);
    hoverHighlight(*m_eyedropper, 8);
    m_eyedropper->setObjectName(QString::fromStdString(m_prefix + "_eyedrop"));
    m_eyedropper->setAccessibleName(localizedText("Pick Color from Screen"));
    m_eyedropper->setToolTip(localizedText("Pick Color from Screen").toHtmlEscaped());
    connect(m_eyedropper, &QAbstractButton::clicked, this, [this] { sampleColorFromScreen(); });

    m_swatch = new Swatch([this] { return boundColor(); });

    m_hexField = new QLineEdit;
    m_hexField->setObjectName(QString::fromStdString(m_prefix + "_hex"));
    m_hexField->setFrame(false);
    m_hexField->setFont(DS::Typography::body());
    m_hexField->setPlaceholderText(localizedText("#RRGGBB"));
    m_hexField->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_hexField->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, DS::Colors::resolved(System::label));
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::PlaceholderText, DS::Colors::resolved(System::tertiaryLabel));
    }
    m_hexField->setPalette(palette);
    m_hexField->setText(QString::fromStdString(m_hexDraft.text));
    m_hexField->installEventFilter(this);
    connect(m_hexField, &QLineEdit::textEdited, this, [this](const QString& text) { hexEdited(text); });
    connect(m_hexField, &QLineEdit::returnPressed, this, [this] { commitHex(); });
    const QColor wash = DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.35));
    const QColor border = DS::Colors::resolved(System::separator, 0.3);
    auto* hexShell = new DSInsetCard(6, wash, border, QMargins(10, 0, 10, 0), m_hexField);
    hexShell->setFixedHeight(32);

    auto* column = DS::column(10, this);
    column->addWidget(m_area);
    column->addWidget(m_hueSlider);
    auto* row = DS::row(8);
    row->addWidget(m_eyedropper, 0, Qt::AlignVCenter);
    row->addWidget(m_swatch, 0, Qt::AlignVCenter);
    row->addWidget(hexShell, 1, Qt::AlignVCenter);
    column->addLayout(row);
}

HSBColorPickerView::~HSBColorPickerView()
{
    // Deleted while shown: text still being typed is committed all the same.
    if (m_hexDraft.source)
        commitHex();
    // The field's own destruction moves focus away from it after this picker is gone.
    m_hexField->removeEventFilter(this);
    disconnect(m_hexField, nullptr, this, nullptr);
}

void HSBColorPickerView::refreshColor()
{
    const RGBAColor bound = boundColor();
    if (sameBits(bound, m_observedColor))
        return;
    m_observedColor = bound;
    synchronizeControls(bound);
}

void HSBColorPickerView::setScreenColorSampler(std::unique_ptr<ScreenColorSampler> sampler)
{
    m_sampler = std::move(sampler);
}

EditorPendingInputCommit* HSBColorPickerView::pendingInputCommit() const
{
    return ViewEnvironment::find(*this, editorPendingInputCommit);
}

void HSBColorPickerView::setPending(bool pending)
{
    if (auto* coordinator = pendingInputCommit())
        coordinator->setPending(pending, m_pendingInputOwner);
}

void HSBColorPickerView::subscribeToCommitRequests()
{
    const auto* coordinator = pendingInputCommit();
    if (coordinator == m_subscribedTo)
        return;
    m_subscribedTo = coordinator;
    m_commitRequests = coordinator ? coordinator->requests().connect([this] { commitHex(); }) : Connection();
}

void HSBColorPickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    subscribeToCommitRequests();
}

void HSBColorPickerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    commitHex();
}

void HSBColorPickerView::writeColor(const RGBAColor& color)
{
    m_rgba.set(color);
    // The write comes back as a change of the bound colour.
    refreshColor();
}

void HSBColorPickerView::applyHSB()
{
    resetHexDraft(boundColor());
    const RGBAColor candidate = RGBAColor::fromHSB({ m_hue, m_saturation, m_brightness }, 1);
    if (!(candidate == boundColor()))
        writeColor(candidate);
    resetHexDraft(boundColor());
    refreshControls();
}

void HSBColorPickerView::synchronizeControls(const RGBAColor& color)
{
    resetHexDraft(color);
    // The picker's own writes end here: its state already makes this colour.
    if (sameRGB(RGBAColor::fromHSB({ m_hue, m_saturation, m_brightness }, 1), color)) {
        refreshControls();
        return;
    }
    const RGBAColor::HSB hsb = color.hsb();
    if (hsb.saturation > 0)
        m_hue = hsb.hue;
    if (hsb.brightness > 0)
        m_saturation = hsb.saturation;
    m_brightness = hsb.brightness;
    refreshControls();
}

void HSBColorPickerView::applyRGBA(const RGBAColor& color)
{
    resetHexDraft(boundColor());
    if (!(color == boundColor()))
        writeColor(color);
    resetHexDraft(boundColor());
    setHueSaturationBrightness(color.hsb());
}

void HSBColorPickerView::setHueSaturationBrightness(const RGBAColor::HSB& hsb)
{
    m_hue = hsb.hue;
    m_saturation = hsb.saturation;
    m_brightness = hsb.brightness;
    refreshControls();
}

void HSBColorPickerView::refreshControls()
{
    m_area->update();
    m_hueSlider->update();
    m_swatch->update();
}

void HSBColorPickerView::sampleColorFromScreen()
{
    if (const auto* override = ViewEnvironment::find(*this, screenColorSamplingOverride); override && *override) {
        (*override)();
        return;
    }
    if (!m_sampler)
        m_sampler = std::make_unique<ScreenColorSampler>();
    m_sampler->showSampler(this, [this](std::optional<RGBAColor> sampled) {
        if (!sampled)
            return;
        applyRGBA({ clampedToUnitInterval(sampled->r), clampedToUnitInterval(sampled->g), clampedToUnitInterval(sampled->b),
            clampedToUnitInterval(sampled->a) });
    });
}

}
