#!/bin/sh
# The folders of src/ stand in layers: a file includes headers of its own folder and of folders
# below it, never above. The dialogue's track settings are the one header every folder may read.
# Usage: layers_test.sh SRC_DIR
set -u
src=$1
# Bottom first; docs/design.md says what each layer holds.
layers="text files score patterns styles audio wav output play kit_tool settings batch main"

rank() {
    n=0
    for layer in $layers; do
        [ "$layer" = "$1" ] && { echo $n; return; }
        n=$((n + 1))
    done
    echo -1
}

status=0
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ "$own" -lt 0 ]; then
        echo "src/$folder/ is in no layer: add it to the list in $0 and to docs/design.md"
        status=1
        continue
    fi
    # Each project include as FILE:FOLDER/HEADER.
    for line in $(grep -rEo '^#include "[a-z0-9_]+/[a-z0-9_/]+\.h"' "$dir" | sed 's/#include "//; s/"$//'); do
        file=${line%%:*}
        header=${line#*:}
        [ "$header" = "settings/track_settings.h" ] && continue
        theirs=$(rank "${header%%/*}")
        if [ "$theirs" -gt "$own" ]; then
            echo "${file#"$src"/} includes $header, a layer above its own"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "every include reaches down"
exit $status
