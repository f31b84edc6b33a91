#!/usr/bin/env bash
# What the library as the NDK would build it asks of the system: its dynamic section may need
# nothing but the C and C++ libraries, libm, libdl and libGLESv2 (EGL belongs to GLSurfaceView),
# and every loadable segment must be aligned for 16 KB pages, as Google Play requires.
#   check-library.sh LIBRARY
set -euo pipefail
lib=$1
needed=$(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "check-library: $lib needs no library at all?" >&2; exit 1; }
status=0
for name in $needed; do
    case "$name" in
        # libgcc_s is the host compiler's unwinder, part of its C++ runtime (in libc++_shared on a phone).
        libc.so* | libm.so* | libdl.so* | libstdc++.so* | libc++_shared.so | libc++.so* | libgcc_s.so* | libGLESv2.so*) ;;
        *) echo "check-library: $lib needs $name" >&2; status=1 ;;
    esac
done
aligns=$(readelf -lW "$lib" | awk '$1 == "LOAD" { print $NF }')
for a in $aligns; do
    if [ $((a)) -lt 16384 ]; then
        echo "check-library: a loadable segment of $lib is aligned to $a, not 16 KB" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "check-library: $lib needs only" $needed "and its segments are 16 KB aligned"
exit $status
