#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"
#include "tests/support/CodingFailure.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
