# bash completion for velvarin-admin: commands, options, the fields amend
# takes and the groups report takes.
_velvarin_admin() {
  local cur prev words cword
  _init_completion || return

  local commands="list find cancel amend restore close open check repair edit archive report houses shows"
  local command="" word
  for word in "${words[@]:1:cword-1}"; do
    case $word in
      list | find | cancel | amend | restore | close | open | check | repair | edit | archive | report | houses | shows) command=$word && break ;;
    esac
  done

  case $prev in
    -f | --file | --houses)
      _filedir
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "table csv json" -- "$cur"))
      return
      ;;
    --by)
      COMPREPLY=($(compgen -W "movie date house type customer time" -- "$cur"))
      return
      ;;
    --line | --from | --to | --house | --movie | --show | --before)
      return
      ;;
  esac

  local options
  case $command in
    "") options="-f --file --houses --help --version" ;;
    list) options="--show --format --help" ;;
    find) options="--format --help" ;;
    cancel) options="--line --all --show --close --dry-run --format --help" ;;
    amend) options="--line --dry-run --force --format --help" ;;
    restore) options="--format --help" ;;
    close | open) options="--help" ;;
    check) options="--duplicates --help" ;;
    repair) options="--dry-run --help" ;;
    edit) options="--yes --help" ;;
    report) options="--by --from --to --format --help" ;;
    houses) options="--format --help" ;;
    shows) options="--from --to --house --movie --format --help" ;;
    archive) options="--before --help" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  elif [[ $command == amend ]]; then
    compopt -o nospace
    COMPREPLY=($(compgen -W "booking= customer= movie= date= time= guests= house= type= fee=" -- "$cur"))
  fi
} && complete -F _velvarin_admin velvarin-admin
