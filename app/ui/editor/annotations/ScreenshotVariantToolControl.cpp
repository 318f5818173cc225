#include "app/ui/editor/annotations/ScreenshotVariantToolControl.h"

#include "app/editor/EditorViewModel.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"

#include <QHBoxLayout>

namespace kestrovane {

ScreenshotVariantToolControl::ScreenshotVariantToolControl(EditorViewModel& viewModel, LiquidBinding<bool> isPresented, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_isPresented(std::move(isPresented))
    , m_laterRefresh(*this, [this] { refresh(); })
{
}

// The concrete control is made by the time the button is first configured.
void ScreenshotVariantToolControl::start()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new ScreenshotSplitToolButton(configuration(), this);
    row->addWidget(m_button);
    m_connections.push_back(m_viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

ScreenshotVariantToolControl::~ScreenshotVariantToolControl()
{
    m_connections.clear();
    delete m_popover.data();
}

bool ScreenshotVariantToolControl::spaceActivates() const { return m_viewModel.project->mediaKind == MediaKind::screenshot; }

void ScreenshotVariantToolControl::togglePresented()
{
    m_isPresented.set(!m_isPresented.get());
    refresh();
}

void ScreenshotVariantToolControl::choose(const std::function<void()>& arm)
{
    arm();
    m_isPresented.set(false);
    refresh();
}

void ScreenshotVariantToolControl::refresh()
{
    m_laterRefresh.done();
    m_button->setConfiguration(configuration());
    adjustSize();
    const bool presented = m_isPresented.get();
    if (presented && !m_popover) {
        QWidget* picker = makePicker();
        m_popover = new DSPopover(*m_button, picker, picker->sizeHint().width(), [this] {
            m_isPresented.set(false);
            refresh();
        });
        m_popover->show();
    } else if (!presented && m_popover) {
        // Closed from inside its own picker's click: it goes once that click is done.
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    } else if (m_popover) {
        refreshPicker();
    }
}

QWidget* toolPickerRow(const std::vector<QWidget*>& items, int padding, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(4);
    for (auto* item : items)
        layout->addWidget(item);
    layout->addStretch();
    return row;
}

}
