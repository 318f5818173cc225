#include "app/ui/editor/annotations/ScreenshotDrawToolbar.h"

#include "app/editor/EditorViewModel.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/editor/annotations/AnnotationToolbar.h"
#include "app/ui/editor/annotations/ScreenshotCropBar.h"
#include "app/ui/editor/annotations/ScreenshotOCRToolbar.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrovane {

namespace {

// The crop and text bars' floating plate: 8 pt around a 32 pt row, on the bar background.
class FloatingDrawBar final : public QWidget {
public:
    FloatingDrawBar(QWidget* row, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(row->objectName() + "_frame");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* frame = new QHBoxLayout(this);
        const int padding = ScreenshotDrawToolbar::padding;
        frame->setContentsMargins(padding, padding, padding, padding);
        row->setParent(this);
        row->setFixedHeight(ScreenshotDrawToolbar::barHeight);
        frame->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LiquidFloatingBarBackground { ScreenshotDrawToolbar::cornerRadius }.paint(painter, rect());
    }
};

}

ScreenshotDrawToolbar::ScreenshotDrawToolbar(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : ScreenshotDrawToolbar(std::move(viewModel), SharedRecoveryProcessLease::shared(), parent)
{
}

ScreenshotDrawToolbar::ScreenshotDrawToolbar(std::shared_ptr<EditorViewModel> viewModel, SharedRecoveryProcessLease& lease, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_lease(lease)
    , m_bar(barFor(*m_viewModel->activeDrawTool))
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("editor_screenshotDrawToolbar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    build();
    m_connections.push_back(m_viewModel->objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
}

ScreenshotDrawToolbar::~ScreenshotDrawToolbar()
{
    m_connections.clear();
    // The bar goes first, so its last report reaches a live editor.
    delete m_shown;
}

ScreenshotDrawToolbar::Bar ScreenshotDrawToolbar::barFor(const std::optional<DrawTool>& tool)
{
    if (tool == DrawTool::crop)
        return Bar::crop;
    if (tool == DrawTool::ocrText)
        return Bar::text;
    return Bar::annotations;
}

AnnotationToolbar* ScreenshotDrawToolbar::annotationToolbar() const { return m_bar == Bar::annotations ? static_cast<AnnotationToolbar*>(m_shown) : nullptr; }

ScreenshotCropBar* ScreenshotDrawToolbar::cropBar() const { return m_bar == Bar::crop ? m_shown->findChild<ScreenshotCropBar*>() : nullptr; }

ScreenshotOCRToolbar* ScreenshotDrawToolbar::textBar() const { return m_bar == Bar::text ? m_shown->findChild<ScreenshotOCRToolbar*>() : nullptr; }

void ScreenshotDrawToolbar::refresh()
{
    m_laterRefresh.done();
    const Bar now = barFor(*m_viewModel->activeDrawTool);
    if (now == m_bar)
        return;
    m_bar = now;
    build();
}

void ScreenshotDrawToolbar::build()
{
    delete m_shown;
    switch (m_bar) {
    case Bar::annotations:
        m_shown = new AnnotationToolbar(*m_viewModel, this);
        break;
    case Bar::crop:
        m_shown = new FloatingDrawBar(new ScreenshotCropBar(*m_viewModel), this);
        break;
    case Bar::text:
        m_shown = new FloatingDrawBar(new ScreenshotOCRToolbar(*m_viewModel, m_lease), this);
        break;
    }
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(m_shown, 0, Qt::AlignCenter);
    m_shown->show();
}

}
