#pragma once

#include "platform/signal/Connection.h"

#include <QAction>

#include <memory>

namespace kestrovane {

class Localizer;
class RecoveryFilesWindowController;
class RecoveryReviewStore;

// The menus' recovery files entry: titled with the count of notices to review (or the records' read
// failure) as the store changes, and opening the recovery files window on that store. Main thread only.
class RecoveryFilesMenuEntry final : public QAction {
public:
    RecoveryFilesMenuEntry(std::shared_ptr<RecoveryReviewStore>, RecoveryFilesWindowController&, const Localizer&, QObject* parent = nullptr);

private:
    void retitle();

    std::shared_ptr<RecoveryReviewStore> m_store;
    const Localizer& m_localizer;
    Connection m_changes;
    bool m_retitleScheduled = false;
};

}
