# SPDX-License-Identifier: MIT
# bash completion for Vorelt and vorelt: one option at most.
_vorelt()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    [ "$COMP_CWORD" -eq 1 ] || return 0
    COMPREPLY=($(compgen -W '--next --previous --exclude --pause --resume --panic --show --settings --browse --quit --help --version' -- "$cur"))
}
complete -F _vorelt Vorelt vorelt
