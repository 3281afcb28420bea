# bash completion for quireon-fetch
_quireon_fetch() {
  local current previous
  current="${COMP_WORDS[COMP_CWORD]}"
  previous="${COMP_WORDS[COMP_CWORD-1]}"
  case "$previous" in
    --format)
      COMPREPLY=($(compgen -W "text json markdown" -- "$current"))
      return ;;
    -X|--method)
      COMPREPLY=($(compgen -W "GET POST HEAD PUT OPTIONS DELETE TRACE CONNECT" -- "$current"))
      return ;;
    -i|--input|-c|--cookie-jar|-b|--cookie)
      COMPREPLY=($(compgen -f -- "$current"))
      return ;;
    -o)
      COMPREPLY=($(compgen -d -- "$current"))
      return ;;
    --name|--selector|-P|--parallel|--per-host|--delay|--retry|--timeout|--proxy|--proxy-user|--user|-A|--user-agent|-H|--header|--data)
      return ;;
  esac
  if [[ "$current" == -* ]]; then
    COMPREPLY=($(compgen -W "-h --help -V --version --format --json --crlf -q --quiet -v --verbose
      --selector -i --input -o --name --skip-existing --overwrite -P --parallel --per-host --delay
      --retry --timeout --proxy --proxy-user --user -A --user-agent -b --cookie -c --cookie-jar
      --compressed -H --header --no-redirect -X --method --data" -- "$current"))
  fi
}
complete -o default -F _quireon_fetch quireon-fetch
