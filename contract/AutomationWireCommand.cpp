#include "contract/AutomationWireCommand.h"

namespace kestrovane {

namespace {

using Project = AutomationProjectBinding;
using Output = AutomationProjectOutputBinding;
using Job = AutomationJobBinding;
using Mutation = AutomationMutationKind;
using Timeout = AutomationWireTimeout;
using enum AutomationWireRisk;

struct Row {
    AutomationWireCommand command;
    AutomationWireCommandMetadata metadata;
    bool requiresSharedRecoveryReadiness;
};

// One row per command, in declaration order.
const std::vector<Row>& rows()
{
    using enum AutomationWireCommand;
    static const std::vector<Row> table {
        { ping, { Project::none, Output::none, Job::none, Mutation::readOnly, {}, Timeout::standard }, false },
        { status, { Project::none, Output::none, Job::none, Mutation::readOnly, {}, Timeout::standard }, false },
        { operationStatus, { Project::none, Output::none, Job::none, Mutation::readOnly, {}, Timeout::standard }, false },
        { recordTargets, { Project::none, Output::none, Job::none, Mutation::readOnly, { screenMetadata }, Timeout::discovery }, false },
        { recordStart, { Project::none, Output::none, Job::none, Mutation::lifecycle, { screenCapture, privacySensitive, longRunning }, Timeout::long_ }, true },
        { recordPause, { Project::none, Output::none, Job::none, Mutation::lifecycle, { screenCapture, longRunning }, Timeout::recordingFinalization }, false },
        { recordResume, { Project::none, Output::none, Job::none, Mutation::lifecycle, { screenCapture, privacySensitive, longRunning }, Timeout::long_ }, true },
        { recordStop, { Project::none, Output::producesOrPending, Job::none, Mutation::lifecycle, { screenCapture, longRunning }, Timeout::recordingFinalization }, false },
        { recordMark, { Project::none, Output::none, Job::none, Mutation::lifecycle, { modifiesProject }, Timeout::standard }, false },
        { shot, { Project::none, Output::producesRequired, Job::none, Mutation::lifecycle, { screenCapture, privacySensitive, modifiesProject }, Timeout::long_ }, true },
        { projectOpen, { Project::none, Output::producesRequired, Job::none, Mutation::lifecycle, { opensUserFile, userVisible }, Timeout::long_ }, false },
        { projectInfo, { Project::optionalForInitialSelection, Output::none, Job::none, Mutation::readOnly, { readsProject }, Timeout::standard }, false },
        { projectText, { Project::required, Output::none, Job::none, Mutation::readOnly, { readsProject, readsScreenContent, privacySensitive }, Timeout::long_ }, false },
        { projectCaptions, { Project::required, Output::none, Job::none, Mutation::readOnly, { readsProject, privacySensitive }, Timeout::standard }, false },
        { projectSave, { Project::required, Output::none, Job::none, Mutation::filesystemWrite, { writesFile, mayOverwrite, modifiesProject }, Timeout::long_ }, true },
        { editZoomAdd, { Project::required, Output::none, Job::none, Mutation::additiveEdit, { modifiesProject }, Timeout::standard }, false },
        { editZoomRemove, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { editZoomLevel, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editTrim, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editSplit, { Project::required, Output::none, Job::none, Mutation::additiveEdit, { modifiesProject }, Timeout::standard }, false },
        { editSpeed, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { styleOptions, { Project::optionalExactProject, Output::none, Job::none, Mutation::readOnly, { readsUserPresets }, Timeout::standard }, false },
        { editStyle, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editBackground, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editBorder, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editLook, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editCursor, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editAnnotate, { Project::required, Output::none, Job::none, Mutation::additiveEdit, { modifiesProject }, Timeout::standard }, false },
        { editAnnotateRemove, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { editMosaic, { Project::required, Output::none, Job::none, Mutation::additiveEdit, { modifiesProject }, Timeout::standard }, false },
        { editMosaicRemove, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { editExport, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesExportSettings }, Timeout::standard }, false },
        { exportStart, { Project::required, Output::none, Job::requiredAndProduces, Mutation::filesystemWrite, { writesFile, mayOverwrite, modifiesExportSettings, longRunning }, Timeout::long_ }, true },
        { exportStatus, { Project::none, Output::none, Job::required, Mutation::readOnly, { readsJob }, Timeout::standard }, false },
        { exportCancel, { Project::none, Output::none, Job::required, Mutation::lifecycle, { controlsJob }, Timeout::long_ }, false },
        { editAspect, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject, modifiesExportSettings }, Timeout::standard }, false },
        { editCrop, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { projectPreview, { Project::required, Output::none, Job::none, Mutation::readOnly, { readsProject, readsScreenContent, privacySensitive }, Timeout::long_ }, false },
        { projectClose, { Project::required, Output::none, Job::none, Mutation::lifecycle, { userVisible, modifiesProject, discardsOwnedCapture }, Timeout::long_ }, true },
        { editHistory, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { editKeystrokes, { Project::required, Output::none, Job::none, Mutation::absoluteEdit, { modifiesProject }, Timeout::standard }, false },
        { editVideoAnnotate, { Project::required, Output::none, Job::none, Mutation::additiveEdit, { modifiesProject }, Timeout::standard }, false },
        { editVideoAnnotateRemove, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { editCaptions, { Project::required, Output::none, Job::none, Mutation::removalEdit, { modifiesProject }, Timeout::standard }, false },
        { captionsExport, { Project::required, Output::none, Job::none, Mutation::filesystemWrite, { writesFile, mayOverwrite, readsProject }, Timeout::long_ }, true },
        { captionsGenerate, { Project::required, Output::none, Job::requiredAndProduces, Mutation::lifecycle, { readsProject, modifiesProject, privacySensitive, longRunning }, Timeout::long_ }, false },
        { captionsStatus, { Project::none, Output::none, Job::required, Mutation::readOnly, { readsJob }, Timeout::standard }, false },
        { captionsCancel, { Project::none, Output::none, Job::required, Mutation::lifecycle, { controlsJob }, Timeout::standard }, false },
    };
    return table;
}

const Row& row(AutomationWireCommand command)
{
    // The table is in declaration order; the tests hold it to that.
    return rows()[static_cast<std::size_t>(command)];
}

}

AutomationWireCommandMetadata metadata(AutomationWireCommand command)
{
    return row(command).metadata;
}

bool requiresSharedRecoveryReadiness(AutomationWireCommand command)
{
    return row(command).requiresSharedRecoveryReadiness;
}

}
