#pragma once

#include "app/ui/kit/DSTone.h"

#include <QWidget>

#include <optional>
#include <string>

namespace kestrovane {

// A small capsule with an optional symbol and a short title, coloured by a tone. The title is shown
// as it is; a reference colour replaces the colours of the info tone only.
class DSStateBadge : public QWidget {
public:
    DSStateBadge(const QString& title, std::optional<std::string> icon, DS::Tone, std::optional<QColor> referenceInfoColor = std::nullopt,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    QColor m_stroke;
};

}
