#pragma once

#include "app/ui/kit/DSTone.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

// A full-width rounded box with a symbol and a wrapping message, coloured by a tone. The message is
// shown as it is, never as markup; the box grows with its lines. A reference colour replaces the
// colours of the info tone only.
class DSInlineMessage : public QWidget {
public:
    DSInlineMessage(const QString& message, std::string icon, DS::Tone, std::optional<QColor> referenceInfoColor = std::nullopt,
        QWidget* parent = nullptr);

    void setMessage(const QString&);
    QString message() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    QColor m_stroke;
    QLabel* m_message;
};

}
