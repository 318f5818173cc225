#include "app/ui/editor/inspector/InspectorBorderAdvancedControls.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/Components/SidebarHoverBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/exec/MainExecutor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The width as the slider shows it: within 1 to 20, the lower end for one that is not a number.
double shownBorderWidth(double width)
{
    return std::isnan(width) ? 1 : std::clamp(width, 1.0, 20.0);
}

}

// The disclosure: the chevron (down while open, right while closed), "Advanced" and the rest of the row,
// 28 points high, the sidebar hover of radius 8, 0.985 while pressed.
class InspectorBorderAdvancedControls::Disclosure final : public QAbstractButton, public DSAccessible {
public:
    explicit Disclosure(InspectorBorderAdvancedControls& owner)
        : m_owner(owner)
    {
        DSAccessible::installFactory();
        setObjectName("inspectorDesign_borderAdvanced");
        setAccessibleName(QString::fromStdString(inspectorText("Advanced")));
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = DS::row(4, this);
        row->setContentsMargins(8, 0, 8, 0);
        m_chevron = new QLabel;
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* title = DS::textLabel(accessibleName(), DS::Typography::label(), DS::Colors::resolved(DS::Colors::System::secondaryLabel), false);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_chevron);
        row->addWidget(title);
        row->addStretch(1);
        sidebarHover(*this, 8);
        new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.985 });
        dsKeyboardFocus(*this, 8, 0.62, 1.5, [this] { m_owner.toggle(); });
        connect(this, &QAbstractButton::clicked, this, [this] { m_owner.toggle(); });
    }

    void showExpanded(bool expanded)
    {
        m_expanded = expanded;
        m_chevron->setPixmap(DS::Icon::symbol(expanded ? "chevron.down" : "chevron.right", DS::Icon::chevron(),
            DS::Colors::resolved(DS::Colors::System::secondaryLabel), devicePixelRatioF()));
    }

    QString accessibilityValue() const { return QString::fromStdString(inspectorText(m_expanded ? "Expanded" : "Collapsed")); }

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, [this] { return accessibilityValue(); }, {} },
            [this] { click(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& point) const override { return DSShapes::roundedRectangle(QRectF(rect()), 8).contains(point); }

private:
    InspectorBorderAdvancedControls& m_owner;
    QLabel* m_chevron;
    bool m_expanded = false;
};

InspectorBorderAdvancedControls::InspectorBorderAdvancedControls(EditorViewModel& editor, LiquidBinding<bool> isExpanded,
    std::function<void()> onExpanded, std::function<void()> onStyleMutation, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_isExpanded(std::move(isExpanded))
    , m_onExpanded(std::move(onExpanded))
    , m_onStyleMutation(std::move(onStyleMutation))
    , m_services(services)
    , m_laterSync(*this, [this] { sync(); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = DS::column(0, this);
    m_disclosure = new Disclosure(*this);
    column->addWidget(m_disclosure);

    m_sliders = new QWidget;
    auto* sliders = DS::column(12, m_sliders);
    sliders->setContentsMargins(0, 8, 0, 0);
    const auto mutate = [this] {
        if (m_onStyleMutation)
            m_onStyleMutation();
    };
    m_weight = new LiquidPillSlider(QString::fromStdString(inspectorText("Weight")),
        { [this] { return shownBorderWidth(m_editor.project->look.contentBorderWidth); },
            [this, mutate](double width) {
                mutate();
                m_editor.look().setContentBorderWidth(width);
            } },
        { 1, 20 }, {}, { 1, 2, 4, 8 }, [](double width) { return borderWeightText(width); },
        InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::look), true, true, m_services);
    m_weight->setObjectName("inspectorDesign_borderWeight");
    sliders->addWidget(m_weight);
    m_blend = new LiquidPillSlider(QString::fromStdString(inspectorText("Blend")),
        { [this] { return m_editor.project->look.contentBorderColor.normalized().a; },
            [this, mutate](double blend) {
                mutate();
                m_editor.look().setContentBorderBlend(blend);
            } },
        { 0.12, 1.0 }, {}, { 0.12, 0.35, 0.7 }, [](double blend) { return percentText(blend); },
        InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::look), true, true, m_services);
    m_blend->setObjectName("inspectorDesign_borderBlend");
    sliders->addWidget(m_blend);
    m_sliders->hide();
    column->addWidget(m_sliders);

    m_projectChanges = m_editor.project.changes().connect([this](const Project&) { m_laterSync.schedule(); });
    sync();
}

InspectorBorderAdvancedControls::~InspectorBorderAdvancedControls() { m_projectChanges.disconnect(); }

QAbstractButton& InspectorBorderAdvancedControls::disclosure() const { return *m_disclosure; }

void InspectorBorderAdvancedControls::toggle()
{
    m_isExpanded.set(!m_isExpanded.get());
    sync();
}

void InspectorBorderAdvancedControls::sync()
{
    m_laterSync.done();
    const bool expanded = m_isExpanded.get();
    m_disclosure->showExpanded(expanded);
    m_weight->refreshValue();
    m_blend->refreshValue();
    if (expanded == m_slidersShown)
        return;
    m_slidersShown = expanded;
    m_sliders->setVisible(expanded);
    if (expanded && m_onExpanded) {
        // Once the sliders have their place, so that the host scrolls to where they really are.
        m_services.executorOrShared().post([self = QPointer(this)] {
            if (self && self->m_slidersShown && self->m_onExpanded)
                self->m_onExpanded();
        });
    }
}

}
