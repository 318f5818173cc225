#pragma once

#include "app/setup/AppInstallUpdateGuidance.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane::test {

// Install guidance for an application that is always idle and whose alerts answer their first button.
inline AppInstallUpdateGuidance::Environment idleInstallGuidance(MainExecutor& executor)
{
    return { .executor = &executor,
        .isModalWindowShowing = [] { return false; },
        .isRecordingLifecycleOccupied = [] { return false; },
        .isExportWriting = [] { return false; },
        .present = [](const AppInstallPresentationKind&) { return AppInstallPresentationKind::firstButtonResponse; },
        .openFolder = [](const Url&) {} };
}

}
