#include "app/ui/editor/captions/InspectorCaptionGenerationSetup.h"

#include "app/model/captions/TranscriptionModelTexts.h"
#include "app/ui/editor/captions/CaptionModelSetupView.h"
#include "app/ui/editor/captions/CaptionProminentButton.h"
#include "app/ui/editor/captions/CaptionSecondaryLink.h"
#include "app/ui/editor/captions/InspectorCaptionAudioRetry.h"
#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/InspectorHelpTextStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

namespace {

using Stage = CaptionGenerationStage;
using Phase = TranscriptEditorSession::Phase;

// The spinner and "Checking model…", read out as one element.
class CheckingModelRow final : public QWidget, public DSAccessible {
public:
    CheckingModelRow()
    {
        DSAccessible::installFactory();
        setObjectName("inspectorCaptions_checkingModels");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(8);
        const QColor tertiary = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::tertiaryLabel));
        row->addWidget(new DSSpinner(CaptionProgressRow::spinnerDiameter, tertiary));
        m_label = new QLabel(localizedText("Checking model\u2026"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(DS::Typography::caption());
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, tertiary);
        m_label->setPalette(palette);
        row->addWidget(m_label, 1);
    }

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this, { [this] { return m_label->text(); }, {}, {} }, {}, false, QAccessible::StaticText);
    }

private:
    QLabel* m_label;
};

}

InspectorCaptionGenerationSetup::InspectorCaptionGenerationSetup(std::shared_ptr<TranscriptionModelStore> models, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_models(std::move(models))
    , m_actions(std::move(actions))
    , m_body(new QWidget)
    , m_column(new QVBoxLayout(m_body))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(LiquidGroup::spacing);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_group = new LiquidGroup("Captions", { m_body });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);
    // As tall as the stage's content; a taller panel leaves the rest empty below it.
    layout->addStretch(1);
}

std::optional<CaptionGenerationStage> InspectorCaptionGenerationSetup::stage() const
{
    return m_inputs ? std::optional(captionGenerationStage(*m_inputs)) : std::nullopt;
}

void InspectorCaptionGenerationSetup::show(const CaptionGenerationInputs& inputs, bool canGenerate)
{
    if (m_inputs == inputs && m_canGenerate == canGenerate)
        return;
    m_inputs = inputs;
    m_canGenerate = canGenerate;
    rebuild();
}

void InspectorCaptionGenerationSetup::addMessage(const char* message, const char* icon, DS::Tone tone, const char* identifier)
{
    auto* box = new DSInlineMessage(localizedText(message), icon, tone);
    if (identifier)
        box->setObjectName(identifier);
    m_column->addWidget(box);
}

void InspectorCaptionGenerationSetup::addProminentButton(const char* title, const char* identifier, bool enabled, const std::function<void()>& action)
{
    m_column->addWidget(captionProminentButton(title, identifier, enabled, action));
}

void InspectorCaptionGenerationSetup::rebuild()
{
    while (auto* item = m_column->takeAt(0)) {
        // Out of the tree at once, so that nothing finds the old stage; deleted once its events are done.
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const auto& inputs = *m_inputs;
    switch (captionGenerationStage(inputs)) {
    case Stage::noAudio:
        addMessage("No audio in this recording.", "speaker.slash", DS::Tone::neutral, "inspectorCaptions_noAudio");
        break;
    case Stage::audioUnavailable:
        m_column->addWidget(new InspectorCaptionAudioRetry(m_actions.onRetryAudio));
        break;
    case Stage::checkingModel:
        m_column->addWidget(new CheckingModelRow);
        break;
    case Stage::preparingModel: {
        auto* row = new CaptionProgressRow({ QString::fromStdString(displayName(inputs.modelState)), inputs.modelProgress,
            inputs.modelState == TranscriptionModelOperationState::cancelling, m_actions.onCancelModelPreparation,
            "inspectorCaptions_cancelModelPreparation" });
        row->setObjectName("inspectorCaptions_modelPreparationProgress");
        m_column->addWidget(row);
        break;
    }
    case Stage::modelUnavailable:
        addMessage("Speech model unavailable.", "exclamationmark.circle", DS::Tone::warning, nullptr);
        addProminentButton("Caption Settings\u2026", "inspectorCaptions_manageModels", true, m_actions.onOpenSettings);
        break;
    case Stage::needsModel:
        m_column->addWidget(new CaptionModelSetupView(m_models));
        break;
    case Stage::generating: {
        auto* row = new CaptionProgressRow({ localizedText(captionGenerationLabel(inputs.phase)), inputs.progress, inputs.phase == Phase::cancelling,
            m_actions.onCancelGeneration, "inspectorCaptions_cancel" });
        row->setObjectName("inspectorCaptions_progress");
        m_column->addWidget(row);
        break;
    }
    case Stage::ready: {
        auto* help = new QLabel(localizedText("Captions are made from the parts you kept."));
        inspectorHelpTextStyle(*help);
        m_column->addWidget(help);
        if (inputs.errorMessage) {
            // The session's own text, shown as it is.
            auto* error = new DSInlineMessage(QString::fromStdString(*inputs.errorMessage), "exclamationmark.circle", DS::Tone::warning);
            error->setObjectName("inspectorCaptions_error");
            m_column->addWidget(error);
        }
        addProminentButton("Generate Captions", "inspectorCaptions_generate", m_canGenerate, m_actions.onGenerate);
        auto* link = new CaptionSecondaryLink("Caption Settings\u2026");
        link->setObjectName("inspectorCaptions_firstGenerationSettings");
        connect(link, &QAbstractButton::clicked, this, [action = m_actions.onOpenSettings] {
            if (action)
                action();
        });
        m_column->addWidget(link);
        break;
    }
    }
}

}
