#!/usr/bin/env bash
# Runs one JUnit class in a fresh JVM with -Xcheck:jni and fails on any JNI warning the VM prints,
# which JUnit itself would not notice.
set -uo pipefail
java=$1 classpath=$2 libdir=$3 assets=$4 class=$5
shift 5  # the rest: more options for the VM
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The library's log goes to standard error, into the same file the test reads the game's
# questions from (orvantide.log), as a grown-up reads them off the screen.
"$java" -Xcheck:jni -Djava.awt.headless=true -Djava.library.path="$libdir" -Dorvantide.assets="$assets" \
    -Dorvantide.log="$out" "$@" -cp "$classpath" \
    org.junit.runner.JUnitCore "$class" >"$out" 2>&1
status=$?
cat "$out"
if grep -q -E "WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method" "$out"; then
    echo "run-jvm-test: the VM reported JNI misuse" >&2
    exit 1
fi
exit $status
