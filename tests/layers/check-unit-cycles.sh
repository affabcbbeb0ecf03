#!/bin/sh
# A unit is a header and its source file (core/PageLayout.h and core/PageLayout.cpp). Unit A
# depends on unit B when either of A's files includes B's header. Prints every group of units
# that depend on each other in a circle, one group a line, and fails when such a group lies in
# a checked folder and is not allowed below. Folders listed as reported are printed only.
set -u
root="$1"
checked="core pdf"
reported="codec"

# Groups known to be circular, one a line, units sorted and separated by a space.
# ImagePipeline and TiffPages share the fax page spooling; that is being reworked in TiffPages
# and will be untangled with it.
allowed="core/ImagePipeline core/TiffPages"

edges() {
    for folder in $checked $reported; do
        [ -d "$root/$folder" ] || continue
        for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
            [ -f "$file" ] || continue
            unit="$folder/$(basename "$file" | sed 's/\.[^.]*$//')"
            sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+\/[A-Za-z0-9_]+)\.h".*/\1/p' \
                "$file" | while read -r target; do
                if [ "$target" != "$unit" ] && [ -f "$root/$target.h" ]; then
                    echo "$unit $target"
                fi
            done
        done
    done | sort -u
}

# Strongly connected components (Tarjan); each component of more than one unit is a cycle.
groups=$(edges | awk '
    {
        if (!($1 in known)) { known[$1] = 1; node[++nodes] = $1 }
        if (!($2 in known)) { known[$2] = 1; node[++nodes] = $2 }
        out[$1, ++degree[$1]] = $2
    }
    function visit(v,    i, w, member, group) {
        index_of[v] = lowlink[v] = ++counter
        stack[++depth] = v
        on_stack[v] = 1
        for (i = 1; i <= degree[v]; i++) {
            w = out[v, i]
            if (!(w in index_of)) {
                visit(w)
                if (lowlink[w] < lowlink[v]) lowlink[v] = lowlink[w]
            } else if (on_stack[w] && index_of[w] < lowlink[v]) {
                lowlink[v] = index_of[w]
            }
        }
        if (lowlink[v] == index_of[v]) {
            group = ""
            do {
                member = stack[depth--]
                on_stack[member] = 0
                group = group " " member
            } while (member != v)
            print substr(group, 2)
        }
    }
    END { for (i = 1; i <= nodes; i++) if (!(node[i] in index_of)) visit(node[i]) }
' | while read -r group; do
    # One unit alone is no cycle; sort the members so a group reads the same on every run.
    sorted=$(printf '%s\n' $group | sort | tr '\n' ' ' | sed 's/ $//')
    case "$sorted" in *" "*) echo "$sorted" ;; esac
done | sort)

# A group fails when it is not allowed and any of its units lies in a checked folder.
status=0
for group in $(echo "$groups" | tr ' ' '+'); do
    group=$(echo "$group" | tr '+' ' ')
    if echo "$allowed" | grep -qxF "$group"; then
        echo "known cycle: $group"
        continue
    fi
    in_checked=no
    for unit in $group; do
        case " $checked " in *" ${unit%%/*} "*) in_checked=yes ;; esac
    done
    if [ $in_checked = yes ]; then
        echo "cycle: $group"
        status=1
    else
        echo "cycle (reported only): $group"
    fi
done
# An allowed group that is no longer circular is only mentioned, so the list can be pruned.
echo "$allowed" | while read -r group; do
    [ -z "$group" ] && continue
    echo "$groups" | grep -qxF "$group" || echo "no longer a cycle, drop it from the list: $group"
done
exit $status
