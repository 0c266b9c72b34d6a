# bash completion for tavlo-cli: its commands, each command's options and actions, the values
# of the options that take a word from a list, and file names where a file is meant.
# Written with bash's own compgen only, so it needs nothing from the bash-completion package.

_tavlo_cli_words() {
  # Offers the words of $1 that begin with the word under the cursor.
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_tavlo_cli_files() {
  # Offers file and folder names ($1 "-d": folders only), marked as such so that bash quotes
  # them and adds a slash after a folder.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen "${1:--f}" -- "$cur")
}

_tavlo_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    _tavlo_cli_words "analyze show merge defaults catalogue help --help --version"
    return
  fi
  local command=${COMP_WORDS[1]}
  local output_options="--report --summary --json --json-schema --table --multiqc --html"
  case $prev in
    --catalogue | --save | --report | --summary | --json | --table | --multiqc | --html | --sample-sheet)
      _tavlo_cli_files; return ;;
    --work-dir) _tavlo_cli_files -d; return ;;
    --lanes) _tavlo_cli_words "all 1"; return ;;
    --read-names) _tavlo_cli_words "exact slash"; return ;;
    --json-schema) _tavlo_cli_words "2 1"; return ;;
    --threads | --sample | --set) return ;;  # a number or KEY=VALUE: nothing to offer
  esac
  case $command in
    analyze)
      if [[ $cur == -* ]]; then
        _tavlo_cli_words "--all --sample --list-patients --lanes --catalogue --save $output_options --set --threads
                          --work-dir --read-names --sample-sheet --quiet --help"
      else
        _tavlo_cli_files
      fi
      ;;
    show | merge)
      if [[ $cur == -* ]]; then
        if [[ $command == show ]]; then _tavlo_cli_words "--info $output_options --help"
        else _tavlo_cli_words "--save $output_options --help"; fi
      else
        _tavlo_cli_files
      fi
      ;;
    defaults)
      if ((COMP_CWORD == 2)); then _tavlo_cli_words "read write delete --help"
      elif [[ ${COMP_WORDS[2]} == write ]] && ((COMP_CWORD == 4)); then _tavlo_cli_words "-bool -int -float -string"
      elif [[ $prev == -bool ]]; then _tavlo_cli_words "true false"
      fi
      ;;
    catalogue)
      if ((COMP_CWORD == 2)); then _tavlo_cli_words "check --help"
      elif [[ $cur == -* ]]; then _tavlo_cli_words "--help"
      else _tavlo_cli_files
      fi
      ;;
  esac
}

complete -F _tavlo_cli tavlo-cli
