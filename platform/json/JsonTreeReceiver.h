#pragma once

#include "platform/json/JsonParsing.h"

#include <cstddef>
#include <string_view>

namespace kestrovane {

// What a reader that builds a tree of its own values from JSON text is told, value by value and depth
// first, in the order and with the values in which the nlohmann::json that parseJson gives for the
// same text would be walked: the members of an object in key order, a repeated key only with its
// last value, every number as the double the tree's number converts to. A reader that walked that
// tree instead builds the same values and meets its failures in the same order, without the tree.
class JsonTreeReceiver {
public:
    virtual ~JsonTreeReceiver() = default;

    virtual void null() = 0;
    virtual void boolean(bool) = 0;
    virtual void number(double) = 0;
    virtual void string(std::string_view) = 0;
    // The elements follow, each a value or a container of its own, then endArray.
    virtual void beginArray(std::size_t count) = 0;
    virtual void endArray() = 0;
    // Each member is key, then its value; endObject after the last.
    virtual void beginObject(std::size_t count) = 0;
    virtual void key(std::string_view) = 0;
    virtual void endObject() = 0;
};

// Parses text with the fast parser and walks the result into receiver. False, with nothing received,
// when the fast parser does not read the text: parseJson then reads it carefully or says why it is no
// JSON. What receiver throws passes through.
bool receiveParsedJson(std::string_view text, JsonTreeReceiver& receiver, std::size_t maximumDepth = defaultMaximumJsonDepth);

}
