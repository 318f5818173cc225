#include "app/shell/RecoveryFilesMenuEntry.h"

#include "app/recovery/RecoveryReviewStore.h"
#include "app/shell/RecoveryFilesWindowController.h"

namespace kestrovane {

RecoveryFilesMenuEntry::RecoveryFilesMenuEntry(std::shared_ptr<RecoveryReviewStore> store, RecoveryFilesWindowController& controller,
    const Localizer& localizer, QObject* parent)
    : QAction(parent)
    , m_store(std::move(store))
    , m_localizer(localizer)
{
    setObjectName("recoveryFilesMenuItem");
    connect(this, &QAction::triggered, this, [this, &controller] { controller.show(m_store); });
    // The store announces a change before it makes it: the title is read once that turn is over.
    m_changes = m_store->objectWillChange().connect([this] {
        if (m_retitleScheduled)
            return;
        m_retitleScheduled = true;
        QMetaObject::invokeMethod(this, [this] { retitle(); }, Qt::QueuedConnection);
    });
    retitle();
}

void RecoveryFilesMenuEntry::retitle()
{
    m_retitleScheduled = false;
    const auto pending = static_cast<std::int64_t>(m_store->pendingCount());
    setText(QString::fromStdString(RecoveryFilesWindowController::menuTitle(pending, m_store->errorMessage().get().has_value(), m_localizer)));
}

}
