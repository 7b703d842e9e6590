#!/usr/bin/env bash
# The test half of `make test`, once everything is built. The native tests
# (CTest in build/native) and then the fuzz regressions (build/fuzz) run in
# the background with their output in test-output.log in each folder;
# meanwhile the Wine end-to-end tests run in front and print a line per test
# as it finishes. Each part ends in one summary line; a failing part shows
# its failures (CTest's --output-on-failure) and the run ends with exit code 1.
set -uo pipefail
build=${1:-build}
jobs=${2:-2}
native=$build/native
fuzz=$build/fuzz
status=0
started=$SECONDS

# Prints CTest's summary line of a log, or on failure everything but the
# lines of tests that started or passed.
report() {  # name, log, exit code
    local name=$1 log=$2 code=$3
    if [ "$code" -eq 0 ]; then
        echo "$name: $(grep -E 'tests passed' "$log" | tail -1) ($(grep -E 'Total Test time' "$log" | sed 's/.*= *//'))"
    else
        grep -vE '^ +Start +[0-9]+: | Passed +[0-9.]+ sec$' "$log"
        echo "$name: FAILED (log: $log)"
        status=1
    fi
}

wine_tests=$native/tests/wine/wine_e2e
background=$jobs
[ -x "$wine_tests" ] && [ "$jobs" -gt 1 ] && background=$((jobs - 1))
echo "native tests and fuzz regressions: running in the background (ctest -j$background)"
rm -f "$native/test-output.status" "$fuzz/test-output.status"
(cd "$native" && ctest -j"$background" -E '^wine_e2e$' --output-on-failure >test-output.log 2>&1
 echo $? >test-output.status
 if [ -d ../fuzz ]; then
     cd ../fuzz && ctest -j"$background" --output-on-failure >test-output.log 2>&1
     echo $? >test-output.status
 fi) &
native_pid=$!

if [ -x "$wine_tests" ]; then
    wine_code=0
    (cd "$native/tests/wine" && TZ=UTC timeout 900 ./wine_e2e --gtest_brief=1) || wine_code=$?
    if [ "$wine_code" -eq 0 ]; then echo "wine tests: all passed"; else echo "wine tests: FAILED"; status=1; fi
fi

while kill -0 "$native_pid" 2>/dev/null; do
    part=native
    [ -f "$native/test-output.status" ] && part=fuzz
    echo "$part tests: $(grep -cE '^ *[0-9]+/[0-9]+ Test +#' "$build/$part/test-output.log" 2>/dev/null) done, still running"
    for _ in $(seq 30); do kill -0 "$native_pid" 2>/dev/null && sleep 1; done
done
wait "$native_pid"
report "native tests" "$native/test-output.log" "$(cat "$native/test-output.status")"
if [ -d "$fuzz" ]; then
    report "fuzz regressions" "$fuzz/test-output.log" "$(cat "$fuzz/test-output.status" 2>/dev/null || echo 1)"
fi
echo "tests: $([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - started)) s"
exit $status
