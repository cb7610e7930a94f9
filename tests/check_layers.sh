#!/usr/bin/env bash
# Includes run only downward: a file of each room may include the files of its own
# room and those of the rooms below it, as the table says, and no other file of the
# project's (the tests, fuzz targets and benchmarks stand outside and use any).
#   check_layers.sh SOURCE_DIR
set -u
cd "$1" || exit 1
declare -A below=(
    [record]=""
    [reading]="record"
    [maxima]="reading record"
    [settings]=""
    [values]="maxima reading record settings"
    [dialog]="settings"
    [plugin]="values reading record settings dialog"
    [qxhost]="plugin record settings"
)
status=0
for room in "${!below[@]}"; do
    for file in "$room"/*.h "$room"/*.cpp; do
        [ -e "$file" ] || continue
        for included in $(sed -n 's/^#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u); do
            if [ "$included" != "$room" ] && [[ " ${below[$room]} " != *" $included "* ]]; then
                echo "FAIL: $file includes from $included/, which is not below $room/"
                status=1
            fi
        done
    done
done
for dir in */; do
    dir=${dir%/}
    if ls "$dir"/*.cpp "$dir"/*.h >/dev/null 2>&1 && [ -z "${below[$dir]+known}" ] &&
        [[ " tests fuzz bench " != *" $dir "* ]]; then
        echo "FAIL: $dir/ holds sources but is no room of the table"
        status=1
    fi
done
[ $status -eq 0 ] && echo "includes run only downward: record < reading < maxima < values < plugin; settings < values, dialog"
exit $status
