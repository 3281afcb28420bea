# bash completion for quireon-fetch

# The word as the shell will read it: backslash escapes and quotes removed, so that "my\ d" and
# "'my d" both look for names starting with "my d". Done by hand, not with eval, which would run
# whatever the word holds.
_quireon_fetch_unquote() {
  local word=$1 result= quote= character index
  for ((index = 0; index < ${#word}; index++)); do
    character=${word:index:1}
    if [[ $quote == "'" ]]; then
      if [[ $character == "'" ]]; then quote=; else result+=$character; fi
    elif [[ $character == '\' ]]; then
      ((index++))
      # Inside double quotes a backslash escapes only these; elsewhere it escapes anything.
      if [[ $quote == '"' && ${word:index:1} != [\"\\\$\`] ]]; then result+='\'; fi
      result+=${word:index:1}
    elif [[ $character == '"' ]]; then
      if [[ $quote == '"' ]]; then quote=; else quote='"'; fi
    elif [[ $character == "'" && -z $quote ]]; then
      quote="'"
    else
      result+=$character
    fi
  done
  # A leading ~/ is the home folder, as the shell would expand it.
  [[ $word == '~/'* ]] && result=$HOME/${result:2}
  printf '%s' "$result"
}

# Names from compgen -f or -d, one per line so that blanks stay inside a name; -o filenames lets
# readline quote them and end a folder with a slash, so a second Tab goes into it.
_quireon_fetch_paths() {
  local kind=$1 word line
  word=$(_quireon_fetch_unquote "$2")
  compopt -o filenames 2>/dev/null
  COMPREPLY=()
  while IFS= read -r line; do
    COMPREPLY+=("$line")
  done < <(compgen "$kind" -- "$word")
}

_quireon_fetch() {
  local current=${COMP_WORDS[COMP_CWORD]} previous=
  ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
  # "--format=j" comes as three words ("--format", "=", "j"): "=" is a word break for bash.
  if [[ $current == = && $previous == --* ]]; then
    current=
  elif [[ $previous == = ]] && ((COMP_CWORD > 1)); then
    previous=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case "$previous" in
    --format)
      COMPREPLY=($(compgen -W "text json markdown" -- "$current"))
      return ;;
    -X|--method)
      COMPREPLY=($(compgen -W "GET POST HEAD PUT OPTIONS DELETE TRACE CONNECT" -- "$current"))
      return ;;
    -i|--input|-c|--cookie-jar|-b|--cookie)
      _quireon_fetch_paths -f "$current"
      return ;;
    -o)
      _quireon_fetch_paths -d "$current"
      return ;;
    --name|--selector|-P|--parallel|--per-host|--delay|--retry|--timeout|--connect-timeout|\
    -m|--max-time|--proxy|--proxy-user|--user|-A|--user-agent|-H|--header|--data)
      return ;;
  esac
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "-h --help -V --version --format --json --crlf --front-matter -q
      --quiet -s --silent -v --verbose --selector -i --input -o --name --skip-existing --overwrite
      -P --parallel --per-host --delay --retry --timeout --connect-timeout -m --max-time --proxy
      --proxy-user --user -A --user-agent -b --cookie -c --cookie-jar --compressed -H --header
      --no-redirect -X --method --data" -- "$current"))
  fi
}
complete -F _quireon_fetch quireon-fetch
