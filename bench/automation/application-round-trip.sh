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
# compared round after round, or a release application (configured with -DKV_BUILD_TESTS=ON, and
# kv_journey_driver and kv_journey_session built there) driven from a sanitizer tree.
set -euo pipefail
build="$(realpath "$1")"
shift
cmake="$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")"
application="$(realpath "${KV_APPLICATION_BUILD:-$build}")"
# The driver plugin and the session module are loaded into the application, so they come from the tree
# whose application is timed: a module built with the sanitizers cannot load into a release build.
plugins="$application/tests/journey-plugins"
for module in "$plugins/generic/libkv_journey_driver.so" "$plugins/libkv_journey_session.so"; do
  if [ ! -f "$module" ]; then
    echo "application-round-trip: $module is missing; build it in the application's tree:" >&2
    echo "  cmake --build $application --target kv_journey_driver kv_journey_session" >&2
    exit 2
  fi
done
export KV_BINARY_DIR="$application" KV_CMAKE_COMMAND="${cmake:-cmake}" KV_JOURNEY_OUTPUT_DIR="$build/journeys"
export KV_JOURNEY_PLUGIN_DIR="$plugins" KV_JOURNEY_SESSION_MODULE="$plugins/libkv_journey_session.so"
export KV_JOURNEY_AGENT_PROGRAM="$build/bin/kv_journey_agent" KV_ROUND_TRIP_AGENT="$build/bin/bench_application_round_trip_agent"
exec "$build/bin/bench_application_round_trip" "$@"
