#include "app/ui/home/microphone/MicrophoneInputOptions.h"

#include "app/ui/home/microphone/MicrophoneMenuEntries.h"
#include "platform/text/Localizer.h"

#include <QActionGroup>
#include <QMenu>
#include <QStyle>

namespace kestrovane {

namespace {

// Text shown as it is: "&" would otherwise mark a mnemonic.
QString verbatim(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}

void MicrophoneInputOptions::addEntries(QMenu& menu, const std::string& selection, const std::vector<MicrophoneInputDevice>& devices,
    const QObject& context, Choose choose)
{
    auto* choices = new QActionGroup(&menu);
    choices->setExclusive(true);
    for (const MicrophoneMenuEntry& entry : microphoneMenuEntries(selection, devices)) {
        QAction* action = menu.addAction(verbatim(entry.text));
        action->setCheckable(true);
        action->setChecked(entry.selected);
        action->setData(QString::fromStdString(entry.value));
        choices->addAction(action);
        QObject::connect(action, &QAction::triggered, &context, [choose, value = entry.value] {
            if (choose)
                choose(value);
        });
    }
}

MicrophoneInputOptions::MicrophoneInputOptions(std::string selection, std::vector<MicrophoneInputDevice> devices, Choose choose, QWidget* parent)
    : QToolButton(parent)
    , m_selection(std::move(selection))
    , m_devices(std::move(devices))
    , m_choose(std::move(choose))
    , m_menu(new QMenu(this))
{
    setObjectName("microphone_input_picker");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Microphone input")));
    m_menu->setObjectName("microphone_input_picker_menu");
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    rebuild();
}

void MicrophoneInputOptions::setSelection(std::string selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    rebuild();
}

void MicrophoneInputOptions::setDevices(std::vector<MicrophoneInputDevice> devices)
{
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    rebuild();
}

// The style draws the menu's arrow over the lower right corner of a button that pops its menu up at
// once, and makes no room for it: the centred text is given that room on both sides, so that it ends
// before the arrow begins.
QSize MicrophoneInputOptions::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    size.rwidth() += 2 * style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    return size;
}

void MicrophoneInputOptions::rebuild()
{
    m_menu->clear();
    for (QActionGroup* group : m_menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete group;
    addEntries(*m_menu, m_selection, m_devices, *this, [this](const std::string& value) {
        if (m_choose)
            m_choose(value);
    });
    for (QAction* action : m_menu->actions()) {
        if (action->isChecked())
            setText(action->text());
    }
}

}
