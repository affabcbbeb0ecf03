#!/usr/bin/env bash
# Refreshes the window's translation sources (translations/*.ts) from the code with lupdate:
# new texts are added unfinished, texts gone from the code are dropped. The texts come from
# tr() in ui/ and app/, from the option table (printed by mosaro_table_texts) and from the
# hint tables of ui/HintTexts.cpp. Translate the new entries with Qt Linguist (or by hand)
# afterwards; the build turns the .ts files into .qm files.
#   scripts/update-translations.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
lupdate="$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)"
cd "$here"

sources="$build/translations/sources"
mkdir -p "$sources"
cmake --build "$build" --target mosaro_table_texts
"$build/bin/mosaro_table_texts" >"$sources/OptionTableTexts.cpp"
# Each THintText{NAME, TITLE, NOTE} entry: the title and the note (adjacent literals joined).
python3 - "$here/ui/HintTexts.cpp" >"$sources/HintTableTexts.cpp" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print("// Made by scripts/update-translations.sh for lupdate; not compiled.")
def literals(block):
    # Runs of adjacent u"..." literals, each run one text.
    runs, current, last_end = [], None, None
    for m in re.finditer(r'u"((?:[^"\\]|\\.)*)"', block):
        between = block[last_end:m.start()] if last_end is not None else ","
        if current is not None and between.strip() == "":
            current += m.group(1)
        else:
            if current is not None:
                runs.append(current)
            current = m.group(1)
        last_end = m.end()
    if current is not None:
        runs.append(current)
    return runs
for block in re.findall(r'THintText\{(.*?)\}', text, re.S):
    runs = literals(block)
    named = block.lstrip().startswith('u"')
    for run in runs[1:] if named else runs:
        print('QT_TRANSLATE_NOOP("mosaro::THintTexts", "%s");' % run)
for m in re.finditer(r'HelpLineText = ((?:u"(?:[^"\\]|\\.)*"\s*)+);', text):
    print('QT_TRANSLATE_NOOP("mosaro::THintTexts", "%s");' % "".join(literals(m.group(1))))
PY
for ts in translations/*.ts; do
  "$lupdate" -silent -I "$here" -no-obsolete -locations none ui app "$sources" -ts "$ts"
done
