#include "app/ui/editor/CloseConfirmSheet.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

// A plain button: its label alone, the whole padded rectangle taking the click.
class CloseConfirmPlainButton final : public QAbstractButton {
public:
    CloseConfirmPlainButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setFont(DS::Typography::label());
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return { QFontMetrics(font()).horizontalAdvance(text()), QFontMetrics(font()).height() + 2 * 9 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(DS::Colors::resolved(DS::Colors::System::secondaryLabel, isDown() ? 0.7 : 1));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

QLabel* sheetText(const std::string& text, const QFont& font, DS::Colors::System color, const char* name, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::resolved(color));
    label->setPalette(palette);
    return label;
}

}

CloseConfirmSheet::CloseConfirmSheet(bool showsTemporaryRecordingHint, Actions actions, QWidget* parent)
    : QDialog(parent, Qt::Sheet)
    , m_actions(std::move(actions))
{
    setObjectName("closeConfirmSheet");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    const auto& localizer = Localizer::shared();
    setWindowTitle(QString::fromStdString(localizer.localizedString("Close without saving?")));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    using System = DS::Colors::System;
    m_title = sheetText(localizer.localizedString("Close without saving?"), DS::Typography::title(), System::label, "closeConfirmTitle", this);
    m_message = sheetText(localizer.localizedString("Unsaved edits will be lost."), DS::Typography::body(), System::secondaryLabel,
        "closeConfirmMessage", this);
    stack->addWidget(m_title);
    stack->addWidget(m_message);
    if (showsTemporaryRecordingHint) {
        m_hint = sheetText(localizer.localizedString(
                               "Save it as a Kestrovane project if you want to reopen it on another computer or after temporary files are cleaned up."),
            DS::Typography::caption(), System::tertiaryLabel, "closeConfirmTemporaryRecordingHint", this);
        stack->addWidget(m_hint);
    }
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    const int buttonWidth = sheetWidth - 2 * 24;
    auto* save = new DSButton(DSProminentButtonStyle { .minHeight = 36, .cornerRadius = 12 },
        QString::fromStdString(localizer.localizedString("Save and Close")), this);
    auto* discard = new DSButton(DSTextButtonStyle { .cornerRadius = 12, .padding = { 12, 9, 12, 9 }, .minHeight = 36 },
        QString::fromStdString(localizer.localizedString("Don\u2019t Save")), this);
    discard->setFont(DS::Typography::label());
    m_cancel = new CloseConfirmPlainButton(QString::fromStdString(localizer.localizedString("Cancel")), this);
    m_save = save;
    m_discard = discard;
    m_save->setObjectName("closeConfirmSaveButton");
    m_discard->setObjectName("closeConfirmDiscardButton");
    m_cancel->setObjectName("closeConfirmCancelButton");
    for (QAbstractButton* button : { m_save, m_discard, m_cancel }) {
        button->setFixedWidth(buttonWidth);
        buttons->addWidget(button);
    }
    stack->addLayout(buttons);
    for (QLabel* label : { m_title, m_message, m_hint }) {
        if (label)
            label->setFixedWidth(buttonWidth);
    }
    connect(m_save, &QAbstractButton::clicked, this, [this] { answer(m_actions.onSave); });
    connect(m_discard, &QAbstractButton::clicked, this, [this] { answer(m_actions.onDiscard); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { answer(m_actions.onCancel); });
}

void CloseConfirmSheet::reject()
{
    answer(m_actions.onCancel);
}

void CloseConfirmSheet::answer(const std::function<void()>& action)
{
    if (std::exchange(m_answered, true))
        return;
    QDialog::done(QDialog::Rejected);
    if (action)
        action();
}

void CloseConfirmSheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::windowBackground, DS::Colors::accent(), 0)));
}

}
