#pragma once

#include "app/capture/audio/MicrophoneInputDevice.h"

#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace kestrovane {

// The microphone menu over a selection and a device list: as a section of a menu of someone else's
// (the toolbar's microphone tile), or as a small pop-up button of its own labelled "Microphone input"
// (the label is its accessible name, the button shows the chosen entry). Choosing an entry writes its
// identifier through the binding. Main thread only.
class MicrophoneInputOptions final : public QToolButton {
public:
    using Choose = std::function<void(const std::string& deviceUniqueID)>;

    // Adds the entries to the menu as exclusive checkable actions, names shown verbatim. The choice
    // reaches `choose` only while `context` lives.
    static void addEntries(QMenu&, const std::string& selection, const std::vector<MicrophoneInputDevice>&, const QObject& context, Choose choose);

    MicrophoneInputOptions(std::string selection, std::vector<MicrophoneInputDevice>, Choose, QWidget* parent = nullptr);

    void setSelection(std::string);
    void setDevices(std::vector<MicrophoneInputDevice>);
    const std::string& selection() const { return m_selection; }
    const std::vector<MicrophoneInputDevice>& devices() const { return m_devices; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void rebuild();

    std::string m_selection;
    std::vector<MicrophoneInputDevice> m_devices;
    Choose m_choose;
    QMenu* m_menu;
};

}
