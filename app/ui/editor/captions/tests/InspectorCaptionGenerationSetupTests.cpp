#include "app/ui/editor/captions/CaptionModelSetupView.h"
#include "app/ui/editor/captions/CaptionSecondaryLink.h"
#include "app/ui/editor/captions/InspectorCaptionAudioRetry.h"
#include "app/ui/editor/captions/InspectorCaptionGenerationSetup.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using namespace captions;


struct GenerationSetupTest : CaptionsFixture {
    std::vector<std::string> calls;
    QWidget window;
    InspectorCaptionGenerationSetup* panel;

    GenerationSetupTest()
    {
        const auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        panel = new InspectorCaptionGenerationSetup(madeStore, { record("generate"), record("cancelGeneration"), record("cancelModelPreparation"),
            record("retryAudio"), record("openSettings") }, &window);
        KestrovaneAppearance::hostingView(&window);
        window.resize(296, 360);
        panel->setGeometry(8, 8, 280, 340);
        window.show();
    }

    // Sources loaded with audio, the first check done, the built-in model available, nothing running.
    static CaptionGenerationInputs ready()
    {
        CaptionGenerationInputs inputs;
        inputs.sourcesLoaded = true;
        inputs.hasAudioTracks = true;
        inputs.hasCheckedAvailability = true;
        inputs.recommendedModelID = "ggml-recommended";
        inputs.entries = { modelEntry("pocketsphinx-en-us", Status::available) };
        return inputs;
    }

    template<typename Widget = QWidget>
    Widget* find(const char* name) const
    {
        return panel->findChild<Widget*>(name);
    }
    void click(const char* name)
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(GenerationSetupTest, EachStageShowsItsContentInTheCaptionsGroup)
{
    struct Case {
        const char* name;
        std::function<void(CaptionGenerationInputs&)> change;
        Stage stage;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases {
        { "no audio", [](auto& in) { in.hasAudioTracks = false; }, Stage::noAudio, { "inspectorCaptions_noAudio" }, { "inspectorCaptions_generate" } },
        { "audio unavailable", [](auto& in) { in.sourcesLoaded = false; in.hasAudioReadError = true; in.errorMessage = "<b>disk</b> failed"; },
            Stage::audioUnavailable, { "inspectorCaptions_error", "inspectorCaptions_retryAudio" }, { "inspectorCaptions_generate" } },
        { "checking", [](auto& in) { in.hasCheckedAvailability = false; in.entries.clear(); }, Stage::checkingModel, { "inspectorCaptions_checkingModels" }, {} },
        { "preparing a model", [](auto& in) {
             in.entries = { modelEntry("ggml-recommended", Status::downloading) };
             in.modelState = State::downloading;
             in.modelProgress = 0.425;
             in.isModelOperationRunning = true;
         }, Stage::preparingModel, { "inspectorCaptions_modelPreparationProgress", "inspectorCaptions_cancelModelPreparation" }, {} },
        { "model unavailable", [](auto& in) { in.entries = { modelEntry("ggml-recommended", Status::failed) }; }, Stage::modelUnavailable,
            { "inspectorCaptions_manageModels" }, { "inspectorCaptions_generate" } },
        { "needs a model", [](auto& in) { in.entries = { modelEntry("pocketsphinx-en-us", Status::failed) }; }, Stage::needsModel, { "inspectorCaptions_modelSetup" },
            { "inspectorCaptions_generate", "inspectorCaptions_firstGenerationSettings" } },
        { "generating", [](auto& in) { in.phase = Phase::recognizing; in.progress = 0.5; }, Stage::generating,
            { "inspectorCaptions_progress", "inspectorCaptions_cancel" }, { "inspectorCaptions_generate" } },
        { "ready", [](auto&) {}, Stage::ready, { "inspectorCaptions_generate", "inspectorCaptions_firstGenerationSettings" },
            { "inspectorCaptions_error", "inspectorCaptions_progress" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto inputs = ready();
        testCase.change(inputs);
        panel->show(inputs, true);
        settle();
        EXPECT_EQ(panel->stage(), testCase.stage);
        for (const char* name : testCase.present)
            EXPECT_TRUE(find(name) && find(name)->isVisible()) << name;
        for (const char* name : testCase.absent)
            EXPECT_FALSE(find(name)) << name;
        saveCaptionsScreenshot(window, std::string("generation-") + testCase.name);
    }
}

TEST_F(GenerationSetupTest, TheStagesShowTheirExactTexts)
{
    auto inputs = ready();
    inputs.hasAudioTracks = false;
    panel->show(inputs, true);
    EXPECT_EQ(find<DSInlineMessage>("inspectorCaptions_noAudio")->message().toStdString(), "No audio in this recording.");

    inputs = ready();
    inputs.sourcesLoaded = false;
    inputs.hasAudioReadError = true;
    inputs.errorMessage = "The file \"a.mov\" is damaged.";
    panel->show(inputs, true);
    EXPECT_EQ(find<DSInlineMessage>("inspectorCaptions_error")->message().toStdString(), "Couldn't read the audio.") << "never the session's own text";
    EXPECT_EQ(find<QAbstractButton>("inspectorCaptions_retryAudio")->text().toStdString(), "Try Again");

    inputs = ready();
    inputs.hasCheckedAvailability = false;
    panel->show(inputs, true);
    auto* checking = find("inspectorCaptions_checkingModels");
    ASSERT_TRUE(checking);
    ASSERT_TRUE(checking->findChild<QLabel*>());
    EXPECT_EQ(checking->findChild<QLabel*>()->text().toStdString(), "Checking model\u2026");

    inputs = ready();
    inputs.phase = Phase::cancelling;
    panel->show(inputs, true);
    settle();
    auto* progress = find<CaptionProgressRow>("inspectorCaptions_progress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->label()->text().toStdString(), "Cancelling\u2026");
    EXPECT_FALSE(progress->cancelButton()->isEnabled());
    EXPECT_TRUE(progress->cancelButton()->isVisible());

    inputs = ready();
    inputs.errorMessage = "Line one\nline <i>two</i> of a message about /very/long/path/to/a/recording-file-name.mov";
    panel->show(inputs, false);
    EXPECT_EQ(find<DSInlineMessage>("inspectorCaptions_error")->message().toStdString(), *inputs.errorMessage);
    QLabel* help = nullptr;
    for (auto* label : panel->group()->contentColumn()->findChildren<QLabel*>()) {
        if (label->text() == "Captions are made from the parts you kept.")
            help = label;
    }
    ASSERT_TRUE(help) << "the help text above the button";
    EXPECT_EQ(help->textFormat(), Qt::PlainText);
    EXPECT_TRUE(help->wordWrap());
    EXPECT_EQ(find<QAbstractButton>("inspectorCaptions_generate")->text().toStdString(), "Generate Captions");
    EXPECT_FALSE(find<QAbstractButton>("inspectorCaptions_generate")->isEnabled()) << "disabled while generation may not start";
    EXPECT_TRUE(find<QAbstractButton>("inspectorCaptions_firstGenerationSettings")->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("inspectorCaptions_firstGenerationSettings")->text().toStdString(), "Caption Settings\u2026");
    settle();
    saveCaptionsScreenshot(window, "generation-ready-with-error");
}

TEST_F(GenerationSetupTest, EachButtonCallsItsAction)
{
    struct Case {
        const char* name;
        std::function<void(CaptionGenerationInputs&)> change;
        const char* button;
        const char* call;
    };
    const std::vector<Case> cases {
        { "generate", [](auto&) {}, "inspectorCaptions_generate", "generate" },
        { "settings link", [](auto&) {}, "inspectorCaptions_firstGenerationSettings", "openSettings" },
        { "retry", [](auto& in) { in.sourcesLoaded = false; in.hasAudioReadError = true; }, "inspectorCaptions_retryAudio", "retryAudio" },
        { "cancel generation", [](auto& in) { in.phase = Phase::preparing; }, "inspectorCaptions_cancel", "cancelGeneration" },
        { "cancel model", [](auto& in) { in.entries.clear(); in.isModelOperationRunning = true; in.modelState = State::importing; },
            "inspectorCaptions_cancelModelPreparation", "cancelModelPreparation" },
        { "manage models", [](auto& in) { in.entries = { modelEntry("ggml-recommended", Status::missing) }; }, "inspectorCaptions_manageModels", "openSettings" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        calls.clear();
        auto inputs = ready();
        testCase.change(inputs);
        panel->show(inputs, true);
        settle();
        click(testCase.button);
        EXPECT_EQ(calls, std::vector<std::string> { testCase.call });
    }
}

TEST_F(GenerationSetupTest, TheTabFollowsTheRealSessionAndStore)
{
    QWidget host;
    KestrovaneAppearance::hostingView(&host);
    host.resize(312, 600);
    auto* tab = new InspectorCaptionsTab(editor, madeStore, settings, &host);
    tab->setGeometry(0, 0, 312, 600);
    EXPECT_EQ(tab->objectName(), "inspectorCaptions_root");
    EXPECT_EQ(tab->generationSetup().stage(), Stage::checkingModel) << "before the first check";
    EXPECT_FALSE(tab->preparedSource());

    host.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(tab->preparedSource()) << "showing prepares the sources";
    EXPECT_EQ(tab->preparedSource()->projectID, editor->project->id);
    surroundings.executor.runUntilIdle();
    EXPECT_EQ(madeStore->state(), State::checking) << "and starts the first model check";
    EXPECT_EQ(*session().phase, Phase::loadingAudio);
    settle();
    EXPECT_TRUE(runUntilIdle());
    settle();
    EXPECT_EQ(sourceLoads, 1);
    EXPECT_TRUE(*session().sourcesLoaded);
    EXPECT_TRUE(madeStore->hasCheckedAvailability());
    EXPECT_EQ(tab->generationSetup().stage(), Stage::needsModel) << "nothing available, the recommended model not downloaded";
    EXPECT_TRUE(host.findChild<QWidget*>("inspectorCaptions_modelSetup"));

    session().availableAudioTrackIDs.set({});
    settle();
    EXPECT_EQ(tab->generationSetup().stage(), Stage::noAudio);
    EXPECT_TRUE(host.findChild<QWidget*>("inspectorCaptions_noAudio"));
    saveCaptionsScreenshot(host, "tab-no-audio");

    session().availableAudioTrackIDs.set({ 1 });
    session().phase.set(Phase::recognizing);
    session().progress.set(0.255);
    settle();
    EXPECT_EQ(tab->generationSetup().stage(), Stage::generating) << "a running generation shows whatever the store holds";
    auto* progress = host.findChild<CaptionProgressRow*>("inspectorCaptions_progress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->percent()->text().toStdString(), "26%");
    saveCaptionsScreenshot(host, "tab-generating");

    session().phase.set(Phase::idle);
    session().progress.set(std::nullopt);
    settle();
    tab->externalActions().cancelGeneration();
    settle();
    EXPECT_EQ(*session().phase, Phase::idle) << "a cancel with nothing running leaves the panel where it was";
    EXPECT_EQ(tab->generationSetup().stage(), Stage::needsModel);

    tab->externalActions().openSettings();
    EXPECT_EQ(openedTabs, std::vector<std::string> { "transcription" });

    host.hide();
    EXPECT_FALSE(tab->preparedSource());
    host.show();
    settle();
    EXPECT_EQ(sourceLoads, 1) << "sources loaded for this project and file are not loaded again";
}

}
}
