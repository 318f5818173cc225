#pragma once

#include "contract/AutomationJSONValue.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The schema fragments the tool definitions share: value lists, one-value field schemas, object
// builders, the reply envelope and concrete shapes. The members returned by reference are built
// once on first use (also under concurrent first reads) and never change; a copy taken from one
// can be changed freely.
namespace AutomationMCPToolSchemas {

using Object = AutomationJSONValue::Object;
using Array = AutomationJSONValue::Array;
using Names = std::vector<std::string>;

// Value lists, in their fixed order; the handlers of aspect, crop and cursor edits read them too.
const Names& aspectPresets();
const Names& aspectFits();
const Names& cropRatios();
const Names& cursorStyles();

// The texts without repeats, each kept where it first occurs.
Names orderedUnique(const Names&);

// Field schemas.
const AutomationJSONValue& projectID();
const AutomationJSONValue& jobID();
const AutomationJSONValue& operationID();
const AutomationJSONValue& operationLookupID();
const AutomationJSONValue& clipID();
const AutomationJSONValue& zoomSpanID();
const AutomationJSONValue& annotationID();
const AutomationJSONValue& filePath();
const AutomationJSONValue& annotationText();
const AutomationJSONValue& styleIdentifier();
const AutomationJSONValue& color();
const AutomationJSONValue& markerLabel();
const AutomationJSONValue& targetAppFilter();
const AutomationJSONValue& targetOnScreenOnlyFilter();
const AutomationJSONValue& targetMinimumSizeFilter();
const AutomationJSONValue& captionOffset();
const AutomationJSONValue& captionLimit();
const AutomationJSONValue& freeObject();
const AutomationJSONValue& nullableRecognitionID();
const AutomationJSONValue& nullablePendingRecognitionID();
const AutomationJSONValue& nullableCaptionOffset();

// Object builders. Input objects are closed ("additionalProperties" false); a property a builder
// adds replaces the caller's property of the same name; "required", "description" and "anyOf" are
// left out when empty or absent.
struct InputObject {
    Object properties;
    Names required; // in the given order, repeats kept
    std::optional<std::string> description;
    Names anyRequired; // at least one of these must be present
};
AutomationJSONValue inputObject(InputObject);

// The flat published input of an action-shaped tool: "action" (with an "enum" when actions is not
// empty) plus the union of every action's fields; "action" comes first in "required".
struct PublishedActionInput {
    Names actions;
    std::string actionDescription;
    Object properties;
    Names required;
    std::optional<std::string> description;
};
AutomationJSONValue publishedActionInput(PublishedActionInput);

// One closed alternative of an action-shaped validation schema, discriminated by a constant.
struct ActionObject {
    Object properties;
    Names required;
    std::string discriminatorKey = "action";
    std::optional<std::string> description;
    Names anyRequired;
};
AutomationJSONValue mutatingActionObject(std::string action, ActionObject);
AutomationJSONValue actionObject(std::string action, ActionObject);

// As ActionObject, with "projectId" required after "action".
struct ProjectActionObject {
    Object properties;
    Names required;
    Names anyRequired;
};
AutomationJSONValue projectActionObject(std::string action, ProjectActionObject);
AutomationJSONValue mutatingProjectActionObject(std::string action, ProjectActionObject);

// One form of a successful reply: required names, Boolean members that must be true or false, and
// nested alternatives. Repeated names are dropped, keeping the first.
struct SuccessShape {
    Names required;
    Names trueFields;
    Names falseFields;
    Array anyOf;
};
AutomationJSONValue successShape(SuccessShape);

// The reply envelope of a tool: the seven common reply members merged with the tool's own, and a
// success branch (ok true) and a failure branch (ok false with a non-empty error) under "oneOf".
struct Output {
    Object properties;
    Names successRequired;
    Array successAnyOf;
    std::optional<std::string> description;
};
AutomationJSONValue output(Output);

// Concrete shapes.
AutomationJSONValue windowRect(std::string description);
AutomationJSONValue screenRect();
AutomationJSONValue normalizedRect();
AutomationJSONValue point(std::string description);
AutomationJSONValue captureTarget();
AutomationJSONValue marker();
AutomationJSONValue exportSettings(bool requireChange);
AutomationJSONValue exportOutputInfo();
const AutomationJSONValue& captionOccurrence();
const AutomationJSONValue& captionReadback();

}

}
