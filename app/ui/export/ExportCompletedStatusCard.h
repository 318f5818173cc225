#pragma once

#include "platform/fs/Url.h"

#include <QWidget>

namespace kestrovane {

class DSTruncatedLabel;

// The finished export: a green check, "Export complete" and the written file's name on one line,
// shortened in its middle so it keeps its start and its extension. It shows one file for its life.
class ExportCompletedStatusCard final : public QWidget {
public:
    explicit ExportCompletedStatusCard(const Url&, QWidget* parent = nullptr);

    const DSTruncatedLabel& nameLabel() const { return *m_name; }

private:
    DSTruncatedLabel* m_name;
};

}
