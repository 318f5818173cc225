#pragma once

#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// The tab in a window of the inspector's width, shown, its sources prepared and the first check done.
struct TabFixture : CaptionsFixture {
    QWidget host;
    InspectorCaptionsTab* tab = nullptr;

    void show(std::optional<TranscriptDocument> transcript = helloWorldDocument())
    {
        auto project = *editor->project;
        project.transcript = std::move(transcript);
        editor->project.set(project);
        KestrovaneAppearance::hostingView(&host);
        host.resize(312, 640);
        tab = new InspectorCaptionsTab(editor, madeStore, settings, &host);
        tab->setGeometry(0, 0, 312, 640);
        host.show();
        host.activateWindow();
        settle();
        EXPECT_TRUE(runUntilIdle());
        settle();
    }
    const TranscriptDocument& transcript() const { return *editor->project->transcript; }
    Uuid captionID(std::size_t index) const { return transcript().captions().at(index).id; }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> texts;
        for (const auto& caption : transcript().captions())
            texts.push_back(caption.text);
        return texts;
    }
    InspectorCaptionRow& row(std::size_t index) const { return *tab->row(captionID(index)); }
    CaptionInputTextView& field(std::size_t index) const { return *row(index).editor().textInput(); }
    bool textHeaderHidden() const { return tab->textHeader().isHidden(); }
};

}
