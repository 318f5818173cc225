#include "app/ui/editor/captions/InspectorCaptionTimeLabel.h"

#include "app/ui/editor/captions/CaptionTimeLabelText.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

namespace {

QColor secondaryColor()
{
    return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel));
}

QLabel* symbolMark(const char* symbol, const char* label)
{
    auto* mark = new QLabel;
    mark->setPixmap(DSSymbol::pixmap(symbol, InspectorCaptionTimeLabel::symbolSide, secondaryColor(), mark->devicePixelRatioF()));
    mark->setAccessibleName(localizedText(label));
    return mark;
}

}

InspectorCaptionTimeLabel::InspectorCaptionTimeLabel(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    rebuild();
}

void InspectorCaptionTimeLabel::setValue(const Value& value)
{
    if (m_built && value == m_value)
        return;
    m_value = value;
    rebuild();
}

void InspectorCaptionTimeLabel::rebuild()
{
    m_built = true;
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (auto* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_range = nullptr;
    m_unplaced = m_review = m_playing = nullptr;
    if (const auto& cue = m_value.cue) {
        const auto text = captionTimeLabel(cue->displayRange.start()) + " \u2013 " + captionTimeLabel(cue->displayRange.end());
        m_range = new DSTabularDigitsLabel(QString::fromStdString(text), DS::Typography::caption(), secondaryColor());
        row->addWidget(m_range);
        if (cue->splitBasis == TranscriptCaptionCue::SplitBasis::estimated) {
            m_review = symbolMark("exclamationmark.circle", "Review Timing");
            m_review->setToolTip(localizedText("Review Timing"));
            row->addWidget(m_review);
        }
    } else {
        m_unplaced = symbolMark("minus", m_value.mappingFailed ? "Timing unavailable" : "Outside Current Edit");
        row->addWidget(m_unplaced);
    }
    if (m_value.isPlaying) {
        m_playing = symbolMark("waveform", "Playing");
        row->addWidget(m_playing);
    }
    row->addStretch(1);
}

}
