#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"
#include "tests/support/CodingFailure.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/timeline/Clip.h"

#include <initializer_list>
#include <string>

namespace kestrovane {

// Runs `body`, expecting it to fail reading or writing with `kind` at `path`.
inline void expectCodingFailure(const std::function<void()>& body, CodingError::Kind kind, const CodingPath& path)
{
    auto error = codingFailure(body);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), kind);
    EXPECT_EQ(error->codingPath(), path);
}

// One document that must fail to read, and how.
struct JsonFailureCase {
    const char* name;
    nlohmann::json json;
    CodingError::Kind kind;
    CodingPath path;
};

inline nlohmann::json withoutKey(nlohmann::json json, const char* key)
{
    json.erase(key);
    return json;
}

inline CodingPath pathBelow(CodingPath base, std::initializer_list<std::string> rest)
{
    base.insert(base.end(), rest);
    return base;
}

// A clip showing the source stretch at `speed`, placed at composition `startTime`; it may be trimmed
// no further out than what it shows.
inline Clip testClip(double sourceStart, double sourceEnd, double speed = 1, double startTime = 0)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.startTime = startTime;
    clip.endTime = startTime + (sourceEnd - sourceStart);
    clip.sourceStart = sourceStart;
    clip.sourceEnd = sourceEnd;
    clip.availableStart = sourceStart;
    clip.availableEnd = sourceEnd;
    clip.speedMultiplier = speed;
    return clip;
}

// A timing over the source stretch [start, end], anchored to `clip`.
inline VideoAnnotationTiming testTiming(double start, double end, Uuid clip = {})
{
    VideoAnnotationTiming timing;
    timing.clipID = clip;
    timing.sourceStart = start;
    timing.sourceEnd = end;
    return timing;
}

// A red annotation of the kind, thin lines, shown over the source stretch [start, end].
inline Annotation testAnnotation(Annotation::Kind kind, double start, double end,
    VideoAnnotationTiming::Entrance entrance = VideoAnnotationTiming::Entrance::none)
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = std::move(kind);
    annotation.color = { 1, 0, 0, 1 };
    annotation.lineWidth = 0.01;
    annotation.videoTiming = testTiming(start, end);
    annotation.videoTiming->entrance = entrance;
    return annotation;
}

}
