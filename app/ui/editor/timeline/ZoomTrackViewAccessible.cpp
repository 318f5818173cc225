#include "app/ui/editor/timeline/ZoomTrackView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/kit/DesignSystem/Components/DSVirtualChildrenAccessible.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace kestrovane {

namespace {

// One zoom span as assistive technology reads it: a button "Zoom region" with its times, level and
// selection, Return's action (select) as its default and the named action "Remove Zoom Region". It
// reads the lane afresh at each question and is no longer valid once its span or its lane is gone.
class ZoomTrackSpanAccessible final : public DSVirtualAccessibleElement {
public:
    ZoomTrackSpanAccessible(ZoomTrackView& lane, EditorViewModel& editor, const Uuid& id)
        : DSVirtualAccessibleElement(lane)
        , m_lane(&lane)
        , m_editor(editor)
        , m_id(id)
    {
    }

    std::optional<RenderedZoomSpan> span() const
    {
        if (!m_lane || !m_lane->spansAreInteractive())
            return std::nullopt;
        for (const auto& span : m_lane->renderedSpans())
            if (span.id == m_id)
                return span;
        return std::nullopt;
    }

    bool isValid() const override { return span().has_value(); }

    QString text(QAccessible::Text kind) const override
    {
        const auto shown = span();
        if (!shown)
            return {};
        switch (kind) {
        case QAccessible::Name:
            return localizedText("Zoom region");
        case QAccessible::Value:
            return m_lane->spanAccessibilityValue(*shown, isSelected());
        case QAccessible::Description:
        case QAccessible::Help:
            return localizedText("Press Return to select the zoom region. Press Space to play or pause.");
        case QAccessible::UserText:
            return QString::fromStdString(ZoomTrackLayout::spanAccessibilityIdentifier(m_id));
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const auto shown = span();
        if (!shown)
            return {};
        const QRect local = QRectF(shown->x, 0, shown->width, m_lane->height()).toAlignedRect();
        return QRect(m_lane->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!span()) {
            state.invisible = true;
            return state;
        }
        state.focusable = true;
        state.focused = m_lane->hasFocus() && m_lane->focusedSpanId() == m_id;
        state.selectable = true;
        state.selected = isSelected();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!span())
            return {};
        return { pressAction(), removeAction() };
    }

    void doAction(const QString& name) override
    {
        if (!span())
            return;
        if (name == pressAction())
            m_lane->select(m_id);
        else if (name == removeAction())
            m_editor.zoom().removeZoomSpan(m_id);
    }

private:
    static QString removeAction() { return localizedText("Remove Zoom Region"); }
    bool isSelected() const { return *m_editor.zoom().selectedZoomSpanId() == m_id; }

    QPointer<ZoomTrackView> m_lane;
    EditorViewModel& m_editor;
    Uuid m_id;
};

// The lane: "Zoom track" with its count of regions and its hint, holding one element per span while the
// spans are interactive.
class ZoomTrackAccessible final : public DSVirtualChildrenAccessible<Uuid> {
public:
    ZoomTrackAccessible(ZoomTrackView& lane, EditorViewModel& editor)
        : DSVirtualChildrenAccessible(&lane, QAccessible::Grouping)
        , m_lane(lane)
        , m_editor(editor)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_lane.accessibleName();
        case QAccessible::Value:
            return m_lane.trackAccessibilityValue();
        case QAccessible::Description:
        case QAccessible::Help:
            return m_lane.accessibleDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessibleInterface* focusChild() const override
    {
        if (!m_lane.hasFocus() || !m_lane.focusedSpanId())
            return nullptr;
        return element(*m_lane.focusedSpanId());
    }

private:
    std::vector<Uuid> shownKeys() const override
    {
        std::vector<Uuid> ids;
        if (m_lane.spansAreInteractive())
            for (const auto& span : m_lane.renderedSpans())
                ids.push_back(span.id);
        return ids;
    }
    QAccessibleInterface* makeElement(const Uuid& id) const override { return new ZoomTrackSpanAccessible(m_lane, m_editor, id); }

    ZoomTrackView& m_lane;
    EditorViewModel& m_editor;
};

}

QAccessibleInterface* ZoomTrackView::createAccessibleInterface() { return new ZoomTrackAccessible(*this, editor()); }

}
