#pragma once

#include <QAbstractButton>

namespace kestrovane {

// The on-off switch of a settings row, small: a rounded track in the accent colour while on, with a
// white knob at the trailing end (the leading end while off). Its label is its accessible name; the row
// shows the title. Space toggles it while it has the keyboard, as a click does.
class SettingsSwitch final : public QAbstractButton {
public:
    static constexpr QSize trackSize { 32, 18 };

    explicit SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}
