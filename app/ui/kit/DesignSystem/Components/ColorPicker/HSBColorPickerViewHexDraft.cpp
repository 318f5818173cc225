#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"

#include <QFocusEvent>
#include <QLineEdit>

// The hex field's side of the picker: the draft it shows, the rule for typed text, and its commit.
namespace kestrovane {

void HSBColorPickerView::resetHexDraft(const RGBAColor& color)
{
    m_hexDraft = HexColorDraft::reset(color);
    showHexDraft();
    setPending(false);
}

void HSBColorPickerView::hexEdited(const QString& text)
{
    const RGBAColor bound = boundColor();
    m_hexDraft = { text.toStdString(), m_hexDraft.source ? m_hexDraft.source : bound };
    setPending(m_hexDraft.text != bound.hexString());
}

void HSBColorPickerView::commitHex()
{
    const std::optional<RGBAColor> color = m_hexDraft.takeColorToCommit(boundColor());
    showHexDraft();
    if (color)
        applyRGBA(*color);
    setPending(false);
}

void HSBColorPickerView::showHexDraft()
{
    const QString text = QString::fromStdString(m_hexDraft.text);
    // Only a change moves the caret; a draft the field already shows leaves it where the user put it.
    if (m_hexField && m_hexField->text() != text)
        m_hexField->setText(text);
}

bool HSBColorPickerView::eventFilter(QObject* watched, QEvent* event)
{
    // A window going inactive takes focus away for a while and gives it back; only a move of focus
    // within the window (Tab, a click elsewhere) ends the typing.
    if (watched == m_hexField && event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        commitHex();
    return QWidget::eventFilter(watched, event);
}

}
