#include "app/ui/editor/timeline/CaptionCueBar.h"

#include "app/ui/editor/timeline/CaptionTimingHandle.h"
#include "app/ui/editor/timeline/CaptionTrackView.h"
#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanCaption.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

// The bar read as one button: the caption's text, its times and whether it is selected.
class CueBarAccessible final : public DSLeafAccessible {
public:
    CueBarAccessible(CaptionCueBar& bar, CaptionTrackView& lane)
        : DSLeafAccessible(&bar, QAccessible::Button)
        , m_bar(bar)
        , m_lane(lane)
    {
    }

    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = m_bar.look().isSelected;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return QString::fromStdString(m_bar.cue().text);
        case QAccessible::Value:
            return m_lane.accessibilityValue(m_bar.look().range, m_bar.look().isSelected);
        case QAccessible::Help:
        case QAccessible::Description:
            return CaptionTrackView::localized("Press Return to edit. Use Left and Right Arrow to select a caption.");
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            m_lane.select(m_bar.cue());
    }

private:
    CaptionCueBar& m_bar;
    CaptionTrackView& m_lane;
};

}

CaptionCueBar::CaptionCueBar(CaptionTrackView& lane, TranscriptCaptionCue cue)
    : QWidget(&lane)
    , m_lane(lane)
    , m_cue(std::move(cue))
{
    DSAccessible::installFactory();
    setObjectName(CaptionTrackView::identifier(m_cue.id));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

CaptionCueBar::~CaptionCueBar()
{
    // The gesture this bar owned can never end through it now (it scrolled out of the window).
    if (m_gesture.isPressed())
        m_lane.abandonGesture();
}

void CaptionCueBar::setCue(const TranscriptCaptionCue& cue, const Look& look)
{
    const bool changed = !(cue == m_cue) || !(look == m_look);
    m_cue = cue;
    m_look = look;
    const auto& geometry = look.geometry;
    setGeometry(static_cast<int>(std::lround(geometry.x)), static_cast<int>(std::lround((CaptionTimingDrag::laneHeight - CaptionTimingDrag::barHeight) / 2)),
        static_cast<int>(std::lround(geometry.width)), static_cast<int>(CaptionTimingDrag::barHeight));
    syncHandles();
    if (changed)
        update();
}

void CaptionCueBar::syncHandles()
{
    if (!m_look.hasHandleRow) {
        delete std::exchange(m_leading, nullptr);
        delete std::exchange(m_trailing, nullptr);
        return;
    }
    if (!m_leading) {
        m_leading = new CaptionTimingHandle(m_lane, *this, CaptionTimingDrag::Edge::leading);
        m_trailing = new CaptionTimingHandle(m_lane, *this, CaptionTimingDrag::Edge::trailing);
        m_leading->show();
        m_trailing->show();
    }
    const int handleWidth = static_cast<int>(std::lround(m_look.geometry.handleWidth));
    m_leading->setGeometry(0, 0, handleWidth, height());
    m_trailing->setGeometry(width() - handleWidth, 0, handleWidth, height());
}

CaptionTimingHandle* CaptionCueBar::handle(CaptionTimingDrag::Edge edge) const
{
    return edge == CaptionTimingDrag::Edge::leading ? m_leading : m_trailing;
}

QString CaptionCueBar::shownText() const
{
    return QString::fromStdString(m_cue.text).replace('\n', ' ');
}

LiquidSpanChrome CaptionCueBar::chrome() const
{
    LiquidSpanChrome chrome;
    chrome.width = m_look.geometry.width;
    chrome.height = CaptionTimingDrag::barHeight;
    chrome.radius = cornerRadius;
    chrome.restFill = restFill;
    chrome.isSelected = m_look.isSelected;
    chrome.isHovered = m_look.isHovered;
    chrome.isOutlined = m_look.isOutlined;
    chrome.showsHandles = m_look.hasHandleRow && m_look.geometry.fitsHandles();
    chrome.engagedHandleEdges = m_look.engagedEdges;
    if (m_look.geometry.showsText()) {
        LiquidSpanCaption caption;
        caption.text = shownText();
        caption.isEmphasized = m_look.isEmphasized;
        caption.placement = LiquidSpanCaption::Placement::leading;
        caption.font = m_look.font;
        const double padding = chrome.showsHandles ? textPaddingWithHandles : textPadding;
        chrome.content = [caption, padding](QPainter& painter, const QRectF& frame) {
            caption.paint(painter, frame.adjusted(padding, 0, -padding, 0));
        };
    }
    return chrome;
}

void CaptionCueBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    chrome().paint(painter, QRectF(rect()));
}

void CaptionCueBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_gesture.press(event->globalPosition());
    m_lane.select(m_cue);
    event->accept();
}

void CaptionCueBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_gesture.isPressed())
        return QWidget::mouseMoveEvent(event);
    if (m_gesture.move(m_cue, CaptionTimingDrag::Edge::whole, event->globalPosition(), event->buttons() & Qt::LeftButton))
        event->accept();
}

void CaptionCueBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_gesture.isPressed())
        return QWidget::mouseReleaseEvent(event);
    m_gesture.release();
    event->accept();
}

void CaptionCueBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_lane.editText(m_cue);
    event->accept();
}

void CaptionCueBar::enterEvent(QEnterEvent*)
{
    m_lane.setHoveredCueID(m_cue.id);
}

void CaptionCueBar::leaveEvent(QEvent*)
{
    m_lane.setHoveredCueID(std::nullopt);
}

void CaptionCueBar::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_lane.editText(m_cue);
        break;
    case Qt::Key_Space:
        m_lane.togglePlayPause();
        break;
    case Qt::Key_Left:
        m_lane.selectNeighbor(m_cue.id, -1);
        break;
    case Qt::Key_Right:
        m_lane.selectNeighbor(m_cue.id, 1);
        break;
    case Qt::Key_Escape:
        if (!m_lane.draft())
            return QWidget::keyPressEvent(event);
        m_lane.cancelDrag();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void CaptionCueBar::focusInEvent(QFocusEvent* event)
{
    m_lane.setFocusedTarget(CaptionTrackView::FocusTarget { CaptionTrackView::FocusTarget::Kind::cue, m_cue.id });
    QWidget::focusInEvent(event);
}

void CaptionCueBar::focusOutEvent(QFocusEvent* event)
{
    // Focus moving to another part of the lane names its own target; leaving the lane names none.
    const QWidget* next = QApplication::focusWidget();
    if (!next || !m_lane.isAncestorOf(next))
        m_lane.setFocusedTarget(std::nullopt);
    QWidget::focusOutEvent(event);
}

QAccessibleInterface* CaptionCueBar::createAccessibleInterface()
{
    return new CueBarAccessible(*this, m_lane);
}

}
