#include "app/ui/editor/captions/InspectorCaptionAppearanceControls.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/render/captions/CaptionRenderer.h"
#include "app/ui/editor/captions/CaptionAppearanceSampleButton.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/text/NumberText.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QPointer>

#include <utility>

namespace kestrovane {

namespace {

using Style = CaptionAppearance::Style;

struct StyleCard {
    Style style;
    const char* label;
};
constexpr StyleCard styleCards[] = {
    { Style::darkBackground, "Dark" },
    { Style::lightBackground, "Light" },
    { Style::outline, "Outline" },
};

std::size_t cardIndex(Style style)
{
    for (std::size_t index = 0; index < std::size(styleCards); ++index) {
        if (styleCards[index].style == style)
            return index;
    }
    return 0;
}

}

// The popover's picker and Reset; its showing and going away bracket one colour edit.
class InspectorCaptionAppearanceControls::ColorPopoverContent final : public QWidget {
public:
    ColorPopoverContent(InspectorCaptionAppearanceControls& owner)
        : m_owner(&owner)
    {
        setFixedWidth(popoverWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto& viewModel = *owner.m_viewModel;
        picker = new HSBColorPickerView(
            { [&viewModel] { return effectiveColor(viewModel.project->captionAppearance); },
                [this, &viewModel](RGBAColor color) { viewModel.captions().setCaptionTextColor(color, m_owner && m_owner->m_isPickingColor); } },
            "inspectorCaptions_customColor");
        column->addWidget(picker);
        reset = new DSButton(DSTextButtonStyle::regular(), localizedText("Reset"));
        reset->setObjectName("inspectorCaptions_colorReset");
        reset->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(reset, &QAbstractButton::clicked, this, [this, &viewModel] {
            viewModel.captions().setCaptionTextColor(std::nullopt, m_owner && m_owner->m_isPickingColor);
        });
        column->addWidget(reset);
    }
    ~ColorPopoverContent() override
    {
        if (m_owner)
            m_owner->setPickingColor(false);
    }

    HSBColorPickerView* picker;
    DSButton* reset;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_owner)
            m_owner->setPickingColor(true);
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (m_owner && !event->spontaneous())
            m_owner->setPickingColor(false);
    }

private:
    QPointer<InspectorCaptionAppearanceControls> m_owner;
};

InspectorCaptionAppearanceControls::InspectorCaptionAppearanceControls(std::shared_ptr<EditorViewModel> viewModel, LiquidControlServices services,
    QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_refresh(*this, [this] { refresh(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(cardSpacing);
    for (std::size_t index = 0; index < std::size(styleCards); ++index) {
        const auto [style, label] = styleCards[index];
        auto* card = new CaptionAppearanceSampleButton(CaptionAppearance(style, 1.0, std::nullopt), label);
        card->setObjectName(QStringLiteral("inspectorCaptions_style_") + QString::fromUtf8(rawValue(style).data(), qsizetype(rawValue(style).size())));
        connect(card, &QAbstractButton::clicked, this, [this, style = style] { m_viewModel->captions().setCaptionStyle(style); });
        cards->addWidget(card, 1);
        m_cards[index] = card;
    }
    column->addLayout(cards);

    auto& editor = *m_viewModel;
    m_size = new LiquidPillSlider(localizedText("Size"),
        { [&editor] { return editor.project->captionAppearance.scale(); }, [&editor](double scale) { editor.captions().setCaptionScale(scale); } },
        { CaptionAppearance::minimumScale, CaptionAppearance::maximumScale }, {}, { 1.0 }, &sizeText,
        [&editor](bool editing) { editor.captions().setCaptionAppearanceEditing(editing); }, true, true, services);
    m_size->setObjectName("inspectorCaptions_size");
    column->addWidget(m_size);

    m_color = new InspectorColorPopoverButton({ "deviceFrame.colorLabel", "inspectorCaptions_color", "inspectorCaptions_colorPopover" },
        [this] { return makeColorContent(); }, services);
    m_colorRow = new InspectorFramePillRow("deviceFrame.colorLabel", m_color);
    column->addWidget(m_colorRow);

    // Announced before the project holds it: read on the next turn, once it does.
    m_connections.push_back(m_viewModel->project.changes().connect([this](const Project&) { m_refresh.schedule(); }));
    refresh();
}

InspectorCaptionAppearanceControls::~InspectorCaptionAppearanceControls()
{
    m_connections.clear();
    // The popover lives in the window, and its content reports its closing to these controls: it goes
    // now, with the colour row, while they are whole and the editor they file the colour edit in is
    // still theirs. Left to the base class, it would reach back into controls already half destroyed.
    delete std::exchange(m_colorRow, nullptr);
    m_color = nullptr;
}

CaptionAppearanceSampleButton& InspectorCaptionAppearanceControls::styleCard(CaptionAppearance::Style style) const
{
    return *m_cards[cardIndex(style)];
}

DSButton* InspectorCaptionAppearanceControls::resetButton() const
{
    auto* content = dynamic_cast<ColorPopoverContent*>(m_color->content());
    return content ? content->reset : nullptr;
}

std::string InspectorCaptionAppearanceControls::sizeText(double scale)
{
    return NumberText::whole(scale * 100) + "%";
}

RGBAColor InspectorCaptionAppearanceControls::effectiveColor(const CaptionAppearance& appearance)
{
    return appearance.textColor().value_or(CaptionRenderer::automaticTextColor(appearance.style()));
}

QWidget* InspectorCaptionAppearanceControls::makeColorContent()
{
    auto* content = new ColorPopoverContent(*this);
    content->reset->setEnabled(m_viewModel->project->captionAppearance.textColor().has_value());
    return content;
}

void InspectorCaptionAppearanceControls::setPickingColor(bool picking)
{
    if (m_isPickingColor == picking)
        return;
    m_isPickingColor = picking;
    if (!picking)
        m_viewModel->captions().finishCaptionAppearanceEditing();
}

void InspectorCaptionAppearanceControls::refresh()
{
    m_refresh.done();
    show(m_viewModel->project->captionAppearance);
}

void InspectorCaptionAppearanceControls::show(const CaptionAppearance& appearance)
{
    for (std::size_t index = 0; index < std::size(styleCards); ++index)
        m_cards[index]->setSelected(styleCards[index].style == appearance.style());
    m_size->refreshValue();
    m_color->setFill(effectiveColor(appearance));
    m_color->setAccessibleValueText(appearance.textColor() ? QString::fromStdString(appearance.textColor()->hexString()) : localizedText("Auto"));
    if (auto* content = dynamic_cast<ColorPopoverContent*>(m_color->content())) {
        content->reset->setEnabled(appearance.textColor().has_value());
        content->picker->refreshColor();
    }
}

void InspectorCaptionAppearanceControls::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The style row went away (another tab, the inspector closing): a live edit still open is filed.
    if (!event->spontaneous())
        m_viewModel->captions().finishCaptionAppearanceEditing();
}

}
