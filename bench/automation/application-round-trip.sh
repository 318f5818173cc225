#!/usr/bin/env bash
# An agent's status call through the installed application (bench_application_round_trip), with the
# programs it uses named from the build tree as the journeys' tests name them. Build first:
#
#   cmake --build <build tree> --target bench_application_round_trip
#   bench/automation/application-round-trip.sh <build tree> [benchmark options]
#
# The build tree needs the tests (KV_BUILD_TESTS=ON: the journeys' driver, session reader and agent) and
# the benchmarks; a release build measures what a person runs. The screenshots and the application's log
# go to <build tree>/journeys/round-trip/bare/. KV_APPLICATION_BUILD names another build tree whose
# application is installed and timed instead, with this tree's programs driving it: two versions
# compared round after round.
set -euo pipefail
build="$(realpath "$1")"
shift
cmake="$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")"
export KV_BINARY_DIR="$(realpath "${KV_APPLICATION_BUILD:-$build}")" KV_CMAKE_COMMAND="${cmake:-cmake}" KV_JOURNEY_OUTPUT_DIR="$build/journeys"
export KV_JOURNEY_PLUGIN_DIR="$build/tests/journey-plugins" KV_JOURNEY_SESSION_MODULE="$build/tests/journey-plugins/libkv_journey_session.so"
export KV_JOURNEY_AGENT_PROGRAM="$build/bin/kv_journey_agent" KV_ROUND_TRIP_AGENT="$build/bin/bench_application_round_trip_agent"
exec "$build/bin/bench_application_round_trip" "$@"
