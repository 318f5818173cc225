#include "mcp-server/server/ServerInstructions.h"

namespace kestrovane::mcpserver::server {

const std::string& serverInstructions()
{
    static const std::string text
        = "Start caption generation with generate_captions and a fresh caller-generated jobId; poll or cancel it "
          "with the exact projectId and jobId, also after the editor has closed; a cancellation lasts until the native "
          "clean-up acknowledges it. Never start a new caption job after a lost response; recover the operationId "
          "or inspect the existing job instead. No speech models are downloaded. Control Kestrovane only while the user has "
          "explicitly enabled local Automation in the app. Each new, exactly identified agent process session triggers a "
          "visible approval in Kestrovane. The bridge polls only typed, pre-dispatch consent responses, for up to about 65 "
          "seconds; after the user allows, the command runs under its own caller time-out and may take longer. Report a "
          "denial or time-out instead of working around consent. Do not pass operationId on a mutating call: the "
          "kestrovane-mcp command-line tool creates one for each first dispatch and Kestrovane returns it; keep that "
          "returned operationId together with the exact arguments first sent. Treat a client cancellation, an outer "
          "time-out, a lost connection or outcome_unknown as an undetermined outcome of the mutation even when no tool "
          "result arrives, and never replay it blindly or automatically. When an operationId is available, call status "
          "with exactly that identity first: a done operation returns its terminal result, an in_flight one is still "
          "running. Without a delivered identity, or for an operation that status does not know, inspect the general "
          "status, the exact project, export job or destination as fits, and surface recovery guidance. A later, justified attempt receives a new operationId from the command-line tool. Keep projectId and "
          "caller-generated export jobId values exactly, and inspect the known export job before any later export.start "
          "attempt.";
    return text;
}

}
