#pragma once

#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace kestrovane {

class LiquidGroup;
class TranscriptionModelStore;

// The block at the top of the captions tab that leads from no speech model to generated captions: a
// group titled "Captions" showing the one stage that the caption session and the model store are in,
// with its message, progress or buttons. It starts nothing itself: each button calls the action the
// tab gave it. The content is rebuilt only when what it shows changes.
class InspectorCaptionGenerationSetup final : public QWidget {
public:
    struct Actions {
        std::function<void()> onGenerate;
        std::function<void()> onCancelGeneration;
        std::function<void()> onCancelModelPreparation;
        std::function<void()> onRetryAudio;
        std::function<void()> onOpenSettings;
    };

    // The store is the one the model setup view offers models of.
    InspectorCaptionGenerationSetup(std::shared_ptr<TranscriptionModelStore>, Actions, QWidget* parent = nullptr);

    void show(const CaptionGenerationInputs&, bool canGenerate);
    // None before the first show().
    std::optional<CaptionGenerationStage> stage() const;
    LiquidGroup* group() const { return m_group; }

private:
    void rebuild();
    void addMessage(const char* message, const char* icon, DS::Tone, const char* identifier);
    void addProminentButton(const char* title, const char* identifier, bool enabled, const std::function<void()>& action);

    std::shared_ptr<TranscriptionModelStore> m_models;
    Actions m_actions;
    LiquidGroup* m_group;
    QWidget* m_body;
    QVBoxLayout* m_column;
    std::optional<CaptionGenerationInputs> m_inputs;
    bool m_canGenerate = false;
};

}
