# Bash completion for mosaro-cli: its options, the values they take (papers, sort orders,
# choices), folders and files where a name goes, and images, folders and .list projects as
# inputs. The options come from the installed tool itself (mosaro-cli --list-options), so the
# completion always matches it.

_mosaro_cli_options() {
    local tool=$1
    if [[ -z ${_mosaro_cli_option_list-} ]]; then
        _mosaro_cli_option_list=$("$tool" --list-options 2>/dev/null)
    fi
    printf '%s\n' "$_mosaro_cli_option_list"
}

_mosaro_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local tool=${words[0]}
    local flag kind values
    if [[ $prev == -* ]]; then
        while IFS=$'\t' read -r flag kind values; do
            [[ $flag == "$prev" ]] || continue
            case $kind in
                switch) break ;;
                file) _filedir; return ;;
                folder) _filedir -d; return ;;
                word)
                    COMPREPLY=($(compgen -W "$values" -- "$cur"))
                    return
                    ;;
                *) return ;;
            esac
        done < <(_mosaro_cli_options "$tool")
    fi
    $split && return

    if [[ $cur == -* ]]; then
        local flags
        flags=$(_mosaro_cli_options "$tool" | cut -f1)
        COMPREPLY=($(compgen -W "$flags" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # Inputs: images, folders and project files, any letter case.
    _filedir '@(jpg|jpeg|png|bmp|list|JPG|JPEG|PNG|BMP|LIST|Jpg|Jpeg|Png|Bmp|List)'
}
complete -F _mosaro_cli mosaro-cli
