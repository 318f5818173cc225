#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/ui/editor/timeline/ClipView.h"
#include "app/ui/editor/timeline/TimelineSplitTargets.h"

#include <QEvent>
#include <QWidget>

#include <memory>
#include <vector>

namespace kestrovane::test {

// The clip bars of an editor laid end to end in a row, each bound to the editor as the clip track row
// binds them: select, store the trim snapshot at the first change, commit through the model's trims.
// Bars follow the published project; a bar whose clip is gone is removed.
class ClipBarsTestHost final : public QObject {
public:
    static constexpr int barHeight = 60;

    ClipBarsTestHost(EditorViewModel& editor, QWidget& row, double pixelsPerSecond, DSHaptics* haptics = nullptr)
        : m_editor(editor)
        , m_row(row)
        , m_pixelsPerSecond(pixelsPerSecond)
        , m_haptics(haptics)
    {
        m_projectChanges = editor.project.changes().connect([this](const Project& project) { refresh(project.clips); });
        m_selectionChanges = editor.selectedClipId.changes().connect([this](const std::optional<Uuid>& id) {
            m_selected = id;
            refresh(m_editor.project->clips);
        });
        m_selected = *editor.selectedClipId;
        refresh(editor.project->clips);
    }

    const std::vector<ClipView*>& views() const { return m_views; }
    ClipView& view(std::size_t index) const { return *m_views.at(index); }

    void refresh(const std::vector<Clip>& clips)
    {
        const bool sameClips = clips.size() == m_views.size()
            && std::equal(clips.begin(), clips.end(), m_views.begin(), [](const Clip& clip, ClipView* view) { return view->inputs().clip.id == clip.id; });
        if (!sameClips) {
            // Removed after the publish that dropped them; a live trim of one ends as it goes.
            for (ClipView* view : m_views)
                view->deleteLater();
            m_views.clear();
            for (const Clip& clip : clips)
                m_views.push_back(make(clip));
        }
        for (std::size_t index = 0; index < clips.size(); ++index)
            m_views[index]->setInputs(inputsFor(clips[index], clips));
        layOut();
    }

    void layOut()
    {
        double x = 0;
        for (ClipView* view : m_views) {
            view->move(static_cast<int>(std::lround(x)), 0);
            x += view->layoutWidth();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            layOut();
        return false;
    }

private:
    ClipView::Inputs inputsFor(const Clip& clip, const std::vector<Clip>& clips) const
    {
        const auto& project = *m_editor.project;
        return { clip, m_selected == clip.id, m_pixelsPerSecond,
            TimelineSplitTargets::snapTargets(clip, clips, project.zoomSpans, *m_editor.currentTime, *m_editor.isPlaying),
            7 / m_pixelsPerSecond * std::max(Clip::minimumEffectiveSpeed, clip.speedMultiplier) };
    }

    ClipView* make(const Clip& clip)
    {
        const Uuid id = clip.id;
        auto* view = new ClipView(inputsFor(clip, m_editor.project->clips), m_editor,
            { [this, id] { m_editor.selectClip(id); }, [this] { m_editor.setTrimSnapshot(m_editor.captureClipsSnapshot()); },
                [this, id](double value) { m_editor.trimClipStart(id, value); }, [this, id](double value) { m_editor.trimClipEnd(id, value); } },
            &m_row, m_haptics);
        view->resize(view->width(), barHeight + static_cast<int>(ClipView::hintLift));
        view->installEventFilter(this);
        view->show();
        return view;
    }

    EditorViewModel& m_editor;
    QWidget& m_row;
    double m_pixelsPerSecond;
    DSHaptics* m_haptics;
    std::optional<Uuid> m_selected;
    std::vector<ClipView*> m_views;
    Connection m_projectChanges;
    Connection m_selectionChanges;
};

}
