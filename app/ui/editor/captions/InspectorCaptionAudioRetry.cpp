#include "app/ui/editor/captions/InspectorCaptionAudioRetry.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>

namespace kestrovane {

InspectorCaptionAudioRetry::InspectorCaptionAudioRetry(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
    , m_message(new DSInlineMessage(localizedText("Couldn't read the audio."), "exclamationmark.circle", DS::Tone::warning))
    , m_retry(new DSButton(DSTextButtonStyle::regular(), localizedText("Try Again")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_message->setObjectName("inspectorCaptions_error");
    m_retry->setObjectName("inspectorCaptions_retryAudio");
    m_retry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    column->addWidget(m_message);
    column->addWidget(m_retry);
}

}
