#include "app/ui/editor/captions/PendingCaptionsCard.h"

#include "app/ui/editor/captions/CaptionProminentButton.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/kit/Utilities/RowOrColumnLayout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

PendingCaptionsCard::PendingCaptionsCard(Actions actions, bool hasEdits, bool choicesEnabled, QWidget* parent)
    : QWidget(parent)
    , m_choices(new QWidget)
    , m_choiceLayout(new RowOrColumnLayout(buttonSpacing, m_choices))
{
    setObjectName("inspectorCaptions_pending");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    column->setSpacing(buttonSpacing);
    auto* title = new QLabel(localizedText("New captions ready."));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(DS::Typography::controlLabel());
    title->setObjectName("inspectorCaptions_pendingTitle");
    column->addWidget(title);

    m_choices->setObjectName("inspectorCaptions_pendingActions");
    m_choices->setEnabled(choicesEnabled);
    m_keepCurrent = new DSButton(DSTextButtonStyle::regular(), localizedText("Keep Current"));
    m_keepCurrent->setObjectName("inspectorCaptions_keepCurrent");
    connect(m_keepCurrent, &QAbstractButton::clicked, this, [keep = std::move(actions.onKeepCurrent)] {
        if (keep)
            keep();
    });
    m_useNew = captionProminentButton("Use New", "inspectorCaptions_useNew", true, [useNew = std::move(actions.onUseNew), hasEdits] {
        if (useNew)
            useNew(hasEdits);
    });
    // One-line labels shrink to 85 % before the choices stack.
    for (DSButton* choice : { m_keepCurrent, m_useNew }) {
        choice->setMinimumLabelScale(choiceLabelMinimumScale);
        m_choiceLayout->addWidget(choice);
    }
    column->addWidget(m_choices);
}

void PendingCaptionsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidCardBackground { .radius = radius }.paint(painter, QRectF(rect()));
}

}
