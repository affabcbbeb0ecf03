#!/bin/sh
# Each source folder is a layer that includes only from itself and the layers below it:
# base <- codec <- ocr, pdf <- core <- cli, ui, app. Prints every include that reaches upward,
# and every Qt include below the window.
set -u
root="$1"
status=0
check() {
    folder="$1"
    allowed="$2"
    [ -d "$root/$folder" ] || return 0
    found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$root/$folder" \
        --include='*.h' --include='*.cpp' | grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)/")
    if [ -n "$found" ]; then
        echo "$found"
        status=1
    fi
}
# Below the window nothing uses Qt: those layers build and run without a display.
for folder in base codec ocr pdf core cli; do
    [ -d "$root/$folder" ] || continue
    found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$root/$folder" \
        --include='*.h' --include='*.cpp')
    if [ -n "$found" ]; then
        echo "$found"
        status=1
    fi
done
check base "base"
check codec "base|codec"
check ocr "base|codec|ocr"
check pdf "base|codec|pdf"
check core "base|codec|ocr|pdf|core"
check cli "base|codec|ocr|pdf|core|cli"
check ui "base|codec|ocr|pdf|core|ui"
check app "base|codec|ocr|pdf|core|ui|app"
exit $status
