#pragma once

#include "app/ui/kit/DesignSystem/Components/DSTonePlate.h"

#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

// A full-width rounded box with a symbol and a wrapping message, coloured by a tone. The message is
// shown as it is, never as markup; the box grows with its lines. A reference colour replaces the
// colours of the info tone only.
class DSInlineMessage : public DSTonePlate {
public:
    DSInlineMessage(const QString& message, const std::string& icon, DS::Tone, std::optional<QColor> referenceInfoColor = std::nullopt,
        QWidget* parent = nullptr);

    void setMessage(const QString&);
    QString message() const;

private:
    QLabel* m_message;
};

}
