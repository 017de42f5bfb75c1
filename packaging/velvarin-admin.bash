# bash completion for velvarin-admin: commands, options, the fields amend
# takes and the groups report takes.
_velvarin_admin() {
  local cur prev words cword
  _init_completion || return

  local commands="list find cancel amend restore close open check repair edit archive report page houses shows week history init"
  local command="" word
  for word in "${words[@]:1:cword-1}"; do
    case $word in
      list | find | cancel | amend | restore | close | open | check | repair | edit | archive | report | page | houses | shows | week | history | init) command=$word && break ;;
    esac
  done

  case $prev in
    -f | --file | --houses | -o | --output)
      _filedir
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "table csv json" -- "$cur"))
      return
      ;;
    --by)
      if [[ $command == week ]]; then
        COMPREPLY=($(compgen -W "movie house" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "movie date house type customer time user" -- "$cur"))
      fi
      return
      ;;
    --group)
      COMPREPLY=($(compgen -g -- "$cur"))
      return
      ;;
    --action)
      COMPREPLY=($(compgen -W "sale cancel amend repair archive edit restore close open" -- "$cur"))
      return
      ;;
    --line | --from | --to | --house | --movie | --customer | --date | --show | --before | --refund | --reason | --booking | --user)
      return
      ;;
  esac

  local options
  case $command in
    "") options="-f --file --houses --help --version" ;;
    list) options="--show --customer --movie --date --format --help" ;;
    find) options="--customer --movie --date --format --help" ;;
    cancel) options="--line --all --show --close --refund --no-refund --reason --dry-run --format --help" ;;
    amend) options="--line --dry-run --force --format --help" ;;
    restore) options="--format --help" ;;
    close | open) options="--help" ;;
    check) options="--duplicates --help" ;;
    repair) options="--dry-run --help" ;;
    edit) options="--yes --help" ;;
    report) options="--by --sold --from --to --format --help" ;;
    page) options="--from --to --output --help" ;;
    houses) options="--format --help" ;;
    shows) options="--from --to --house --movie --format --help" ;;
    week) options="--by --format --help" ;;
    archive) options="--before --help" ;;
    init) options="--group --help" ;;
    history) options="--from --to --booking --user --action --refunds --format --help" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  elif [[ $command == init ]]; then
    _filedir -d
  elif [[ $command == amend ]]; then
    compopt -o nospace
    COMPREPLY=($(compgen -W "booking= customer= movie= date= time= guests= house= type= fee=" -- "$cur"))
  fi
} && complete -F _velvarin_admin velvarin-admin
