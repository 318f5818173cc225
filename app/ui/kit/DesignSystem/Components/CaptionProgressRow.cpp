#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/text/NumberText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

QColor darkColor(DS::Colors::System color)
{
    return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(color));
}

QLabel* plainLabel(const QString& text, DS::Colors::System color)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DS::Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, darkColor(color));
    label->setPalette(palette);
    return label;
}

// The label line and the bar, read out as one element: the label, with the percentage as its value.
class ProgressStack final : public QWidget, public DSAccessible {
public:
    ProgressStack()
    {
        DSAccessible::installFactory();
    }
    QLabel* label = nullptr;
    DSTabularDigitsLabel* percent = nullptr;

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this, { [this] { return label->text(); }, [this] { return percent ? percent->text() : QString(); }, {} },
            {}, false, QAccessible::ProgressBar);
    }
};

}

double CaptionProgressRow::clampedFraction(double fraction)
{
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

QString CaptionProgressRow::percentText(double fraction)
{
    return QString::fromStdString(NumberText::whole(clampedFraction(fraction) * 100)) + QStringLiteral("%");
}

CaptionProgressRow::CaptionProgressRow(Value value, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);

    auto* stack = new ProgressStack;
    m_stack = stack;
    auto* column = new QVBoxLayout(m_stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stackSpacing);
    auto* line = new QHBoxLayout;
    line->setSpacing(lineSpacing);
    if (!value.fraction) {
        m_spinner = new DSSpinner(spinnerDiameter, darkColor(DS::Colors::System::secondaryLabel));
        line->addWidget(m_spinner);
    }
    m_label = plainLabel(value.label, DS::Colors::System::secondaryLabel);
    // One line: a long label is cut, the percentage stays at the end.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(0);
    line->addWidget(m_label, 1);
    line->addSpacing(lineSpacing);
    stack->label = m_label;
    if (value.fraction) {
        m_percent = new DSTabularDigitsLabel(percentText(*value.fraction), DS::Typography::caption(), darkColor(DS::Colors::System::secondaryLabel));
        stack->percent = m_percent;
        line->addWidget(m_percent);
    }
    column->addLayout(line);
    if (value.fraction) {
        m_bar = new QProgressBar;
        m_bar->setTextVisible(false);
        m_bar->setMaximumHeight(6);
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(std::lround(clampedFraction(*value.fraction) * 1000)));
        QPalette palette = m_bar->palette();
        palette.setColor(QPalette::Highlight, darkColor(DS::Colors::System::label));
        m_bar->setPalette(palette);
        column->addWidget(m_bar);
    }
    row->addWidget(m_stack, 1);

    if (value.onCancel) {
        m_cancel = new DSButton(DSTextButtonStyle { 12, { 12, 9, 12, 9 }, 28 }, localizedText("Cancel"));
        m_cancel->setObjectName(value.cancelAccessibilityID);
        m_cancel->setEnabled(!value.isCancelling);
        m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_cancel, &QAbstractButton::clicked, this, [onCancel = std::move(value.onCancel)] { onCancel(); });
        row->addWidget(m_cancel);
    }
}

}
