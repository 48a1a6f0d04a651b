# A test that this machine cannot run, registered so that it is not silently missing: it is skipped with the
# reason (its test sets SKIP_REGULAR_EXPRESSION "^cannot run: "), except in a run that must not skip, where it
# fails. The rule is that of fixtures/must_run.h: WENLO_REQUIRE_NETNS=1 or CI=true.
#   cmake -DREASON=<why> -P cannot_run.cmake
if("$ENV{WENLO_REQUIRE_NETNS}" STREQUAL "1" OR "$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "this run must not skip (WENLO_REQUIRE_NETNS=1 or CI=true), but ${REASON}")
endif()
message("cannot run: ${REASON}")
