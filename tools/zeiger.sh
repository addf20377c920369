# The pointer file dbpfad.ini, read as the program reads it. Sourced by the scripts that need
# the data folder an installation uses.

# zeiger_lesen <pointer file>: sets zeiger_wert to the folder the file names: the first line's
# one quoted value (else up to a comma or the line end, without blanks around it), in
# Windows-1252. Returns 1, with the reason in zeiger_fehler, when the file cannot be read, its
# first line holds a NUL or a byte that Windows-1252 does not define, its value a control
# character, or its quoted value has no closing quote before the line end.
zeiger_lesen() {
  local zeile
  zeiger_wert=
  if [ ! -f "$1" ] || [ ! -r "$1" ]; then
    zeiger_fehler="cannot be read"
    return 1
  fi
  local steuer="holds control characters (is it saved as UTF-16?) instead of text in Windows-1252"
  # A NUL (a file saved as UTF-16, say) would be dropped by the shell unseen.
  if [ -n "$(head -n 1 -- "$1" | tr -cd '\000' | tr '\000' x)" ]; then
    zeiger_fehler=$steuer
    return 1
  fi
  if ! zeile=$(head -n 1 -- "$1" | iconv -f CP1252 -t UTF-8 2>/dev/null | tr -d '\r'); then
    zeiger_fehler="holds a byte that Windows-1252 does not define (0x81, 0x8D, 0x8F, 0x90 or 0x9D)"
    return 1
  fi
  zeile=${zeile#"${zeile%%[![:blank:]]*}"}
  if [ "${zeile:0:1}" = '"' ]; then
    zeiger_wert=${zeile:1}
    # Without its closing quote the program reads the line end into the value and refuses it.
    if [[ $zeiger_wert != *\"* ]] &&
       [ -n "$(head -n 1 -- "$1" | tr -cd '\r\n' | tr '\r\n' xx)" ]; then
      zeiger_wert=
      zeiger_fehler="has no closing quote after its folder"
      return 1
    fi
    zeiger_wert=${zeiger_wert%%\"*}
  else
    zeiger_wert=${zeile%%,*}
    zeiger_wert=${zeiger_wert%"${zeiger_wert##*[![:blank:]]}"}
  fi
  # The program takes no folder with a control character in its name either.
  if [[ $zeiger_wert == *[[:cntrl:]]* ]]; then
    zeiger_wert=
    zeiger_fehler=$steuer
    return 1
  fi
}

# zeiger_ordner <value> <program folder>: the folder a value names; a relative one counts from
# the program folder.
zeiger_ordner() {
  case $1 in
    /*) realpath -m -s -- "$1" ;;
    *) realpath -m -s -- "$2/$1" ;;
  esac
}

# zeiger_datenordner <folder>: the data folder a start uses when the pointer names that folder:
# Morvask_Patientendaten in its parent.
zeiger_datenordner() {
  local eltern
  eltern=$(dirname -- "$1")
  printf '%s\n' "${eltern%/}/Morvask_Patientendaten"
}

# hat_tabellen <folder>: whether the folder holds person.fct (in any letter case), the table
# by which the program takes a pointer as valid.
hat_tabellen() {
  [ -n "$(find "$1" -maxdepth 1 -xtype f -iname person.fct -print -quit 2>/dev/null)" ]
}
