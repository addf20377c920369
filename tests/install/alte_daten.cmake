# The one-time move of ./run.sh from a clone whose old build/ ran the program in place: a
# pointer there to a shared data folder is carried over to the installed program folder and
# no local data are copied over it; without such a pointer the old local data are copied once.
# A pointer to a folder without tables, or one that cannot be read, is not carried; two runs
# at once end with one whole copy.
#   cmake -DQUELLE=<source dir> -DBUILD=<build dir> -DARBEIT=<scratch dir> -P alte_daten.cmake

# run.sh makes the move after installing and before starting the program.
file(READ ${QUELLE}/run.sh run)
string(FIND "${run}" "cmake --install build" pos_install)
string(FIND "${run}" "tools/alte_daten.sh build \"$ziel\"" pos_move)
string(FIND "${run}" "exec \"$ziel/program/trelvano\"" pos_exec)
if(pos_install LESS 0 OR pos_move LESS pos_install OR pos_exec LESS pos_move)
  message(FATAL_ERROR "run.sh does not call tools/alte_daten.sh between install and start")
endif()

function(lies datei ergebnis)
  if(EXISTS ${datei})
    file(READ ${datei} inhalt HEX)
  else()
    set(inhalt "missing")
  endif()
  set(${ergebnis} "${inhalt}" PARENT_SCOPE)
endfunction()

# One clone: build/program/dbpfad.ini holding zeiger (none when empty), old local data in
# build/Morvask_Patientendaten; the build installed as run.sh installs it, then the move.
function(klon fall zeiger)
  set(klon ${ARBEIT}/${fall}/klon)
  set(ziel ${ARBEIT}/${fall}/installiert)
  file(MAKE_DIRECTORY ${klon}/build/program ${klon}/build/Morvask_Patientendaten)
  file(WRITE ${klon}/build/Morvask_Patientendaten/person.fct "alte lokale Daten")
  if(NOT zeiger STREQUAL "")
    file(WRITE ${klon}/build/program/dbpfad.ini "${zeiger}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${ziel}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${fall}: cmake --install failed: ${rc}")
  endif()
  foreach(mal 1 2)  # a second ./run.sh changes nothing
    execute_process(COMMAND bash ${QUELLE}/tools/alte_daten.sh build ${ziel}
                    WORKING_DIRECTORY ${klon} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${fall}: alte_daten.sh failed: ${rc}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${ARBEIT})
set(geteilt ${ARBEIT}/server/praxis)
file(MAKE_DIRECTORY ${geteilt}/Morvask_Patientendaten)
file(WRITE ${geteilt}/Morvask_Patientendaten/person.fct "gemeinsame Daten")

# A shared folder set by "Netzwerkinstallation": the installed pointer names it, byte for byte.
set(zeiger "\"${geteilt}/Morvask_Patientendaten/\"\r\n")
klon(geteilt "${zeiger}")
lies(${ARBEIT}/geteilt/installiert/program/dbpfad.ini installiert)
lies(${ARBEIT}/geteilt/klon/build/program/dbpfad.ini alt)
if(NOT installiert STREQUAL alt)
  message(FATAL_ERROR "shared folder: installed pointer ${installiert}, old one ${alt}")
endif()
if(EXISTS ${ARBEIT}/geteilt/installiert/Morvask_Patientendaten)
  message(FATAL_ERROR "shared folder: local data were copied beside the installed program")
endif()
file(READ ${geteilt}/Morvask_Patientendaten/person.fct inhalt)
if(NOT inhalt STREQUAL "gemeinsame Daten")
  message(FATAL_ERROR "shared folder: its data changed")
endif()

# The pointer the old build wrote for its own data folder: the local data move, no pointer.
klon(eigen "\"${ARBEIT}/eigen/klon/build/Morvask_Patientendaten/\"\r\n")
# And an old build without pointer.
klon(ohne "")
foreach(fall eigen ohne)
  if(EXISTS ${ARBEIT}/${fall}/installiert/program/dbpfad.ini)
    message(FATAL_ERROR "${fall}: a pointer was installed")
  endif()
  file(READ ${ARBEIT}/${fall}/installiert/Morvask_Patientendaten/person.fct inhalt)
  if(NOT inhalt STREQUAL "alte lokale Daten")
    message(FATAL_ERROR "${fall}: the old local data were not copied")
  endif()
endforeach()

# One run of the move in a clone set up by klon_anlegen; rc and stderr to the caller.
function(umzug fall rc_var meldung_var)
  execute_process(COMMAND bash ${QUELLE}/tools/alte_daten.sh build ${ARBEIT}/${fall}/installiert
                  WORKING_DIRECTORY ${ARBEIT}/${fall}/klon RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${meldung_var} "${err}" PARENT_SCOPE)
endfunction()

function(klon_anlegen fall zeiger)
  set(klon ${ARBEIT}/${fall}/klon)
  file(MAKE_DIRECTORY ${klon}/build/program ${klon}/build/Morvask_Patientendaten
       ${ARBEIT}/${fall}/installiert/program)
  file(WRITE ${klon}/build/Morvask_Patientendaten/person.fct "alte lokale Daten")
  file(WRITE ${klon}/build/program/dbpfad.ini "${zeiger}")
endfunction()

# Pointers that are not carried over: the first run says what it found; where the folder
# may come back or the pointer cannot be read, nothing is made and the program not started.
string(ASCII 129 undefiniert)  # a byte that Windows-1252 does not define
set(fremd ${ARBEIT}/server/nicht_verbunden/Morvask_Patientendaten)
set(faelle
  # the clone's own data folder at the place the clone had before it was moved
  "verschoben|\"${ARBEIT}/frueher/klon/build/Morvask_Patientendaten/\"\r\n|0|frueher/klon/build/Morvask_Patientendaten.*Copied"
  "nicht_verbunden|\"${fremd}/\"\r\n|1|nicht_verbunden/Morvask_Patientendaten.*not started"
  "undefiniert|\"${ARBEIT}/praxis${undefiniert}/\"\r\n|1|Windows-1252.*not started"
  # the program refuses it too, although its folder holds the tables
  "ohne_schlusszeichen|\"${geteilt}/Morvask_Patientendaten/\r\n|1|closing quote.*not started")
foreach(f ${faelle})
  string(REPLACE "|" ";" f "${f}")
  list(GET f 0 fall)
  list(GET f 1 zeiger)
  list(GET f 2 gestoppt)
  list(GET f 3 erwartet)
  klon_anlegen(${fall} "${zeiger}")
  umzug(${fall} rc meldung)
  set(ziel ${ARBEIT}/${fall}/installiert)
  if(NOT meldung MATCHES "${erwartet}")
    message(FATAL_ERROR "${fall}: the message does not say what was found and done: ${meldung}")
  endif()
  if(EXISTS ${ziel}/program/dbpfad.ini)
    message(FATAL_ERROR "${fall}: the pointer was carried over")
  endif()
  if(gestoppt)
    if(rc EQUAL 0 OR EXISTS ${ziel}/Morvask_Patientendaten)
      message(FATAL_ERROR "${fall}: rc ${rc}, the move went on: ${meldung}")
    endif()
  else()
    file(READ ${ziel}/Morvask_Patientendaten/person.fct inhalt)
    if(NOT rc EQUAL 0 OR NOT inhalt STREQUAL "alte lokale Daten")
      message(FATAL_ERROR "${fall}: rc ${rc}, the old local data were not copied: ${meldung}")
    endif()
  endif()
endforeach()

# A pointer saved as UTF-16 (a Windows editor's "Unicode") is told as such, not as a folder
# without tables whose pointer could be removed.
klon_anlegen(utf16 "")
execute_process(COMMAND printf "\\377\\376\"\\000/\\000s\\000r\\000v\\000/\\000\"\\000\\r\\000\\n\\000"
                OUTPUT_FILE ${ARBEIT}/utf16/klon/build/program/dbpfad.ini)
umzug(utf16 rc meldung)
if(rc EQUAL 0 OR NOT meldung MATCHES "UTF-16.*not started" OR meldung MATCHES "no patient tables" OR
   EXISTS ${ARBEIT}/utf16/installiert/Morvask_Patientendaten OR
   EXISTS ${ARBEIT}/utf16/installiert/program/dbpfad.ini)
  message(FATAL_ERROR "UTF-16 pointer: rc ${rc}: ${meldung}")
endif()

# The share is back: the next run carries its pointer.
file(MAKE_DIRECTORY ${fremd})
file(WRITE ${fremd}/person.fct "gemeinsame Daten")
umzug(nicht_verbunden rc meldung)
lies(${ARBEIT}/nicht_verbunden/installiert/program/dbpfad.ini installiert)
file(WRITE ${ARBEIT}/erwartet "\"${fremd}/\"\r\n")
lies(${ARBEIT}/erwartet erwartet)
if(NOT rc EQUAL 0 OR NOT installiert STREQUAL erwartet)
  message(FATAL_ERROR "share back: rc ${rc}, pointer ${installiert}: ${meldung}")
endif()

# A pointer relative to the old program folder names the shared folder there; the installed
# program, in another folder, gets it as an absolute path.
klon_anlegen(relativ "\"../../../../server/praxis/Morvask_Patientendaten/\"\r\n")
umzug(relativ rc meldung)
lies(${ARBEIT}/relativ/installiert/program/dbpfad.ini installiert)
file(WRITE ${ARBEIT}/erwartet "\"${geteilt}/Morvask_Patientendaten/\"\r\n")
lies(${ARBEIT}/erwartet erwartet)
if(NOT rc EQUAL 0 OR NOT installiert STREQUAL erwartet OR
   EXISTS ${ARBEIT}/relativ/installiert/Morvask_Patientendaten)
  message(FATAL_ERROR "relative pointer: rc ${rc}, pointer ${installiert}: ${meldung}")
endif()

# Two first runs at once (two terminals): both end well, one whole copy, no part-copy left.
string(REPEAT "Patientendaten " 400000 gross)
foreach(runde 1 2 3)
  set(fall gleichzeitig${runde})
  set(alt ${ARBEIT}/${fall}/klon/build/Morvask_Patientendaten)
  file(MAKE_DIRECTORY ${alt} ${ARBEIT}/${fall}/installiert)
  foreach(t person cmddat1 cmddat2)
    file(WRITE ${alt}/${t}.fct "${t} ${gross}")
  endforeach()
  set(lauf bash ${QUELLE}/tools/alte_daten.sh build ${ARBEIT}/${fall}/installiert)
  execute_process(COMMAND ${lauf} COMMAND ${lauf} WORKING_DIRECTORY ${ARBEIT}/${fall}/klon
                  RESULTS_VARIABLE rcs ERROR_VARIABLE meldung)
  file(GLOB rest LIST_DIRECTORIES true RELATIVE ${ARBEIT}/${fall}/installiert
       ${ARBEIT}/${fall}/installiert/* ${ARBEIT}/${fall}/installiert/.*)
  file(GLOB kopie LIST_DIRECTORIES true RELATIVE ${ARBEIT}/${fall}/installiert/Morvask_Patientendaten
       ${ARBEIT}/${fall}/installiert/Morvask_Patientendaten/*)
  list(SORT kopie)
  if(NOT rcs STREQUAL "0;0" OR NOT rest STREQUAL "Morvask_Patientendaten" OR
     NOT kopie STREQUAL "cmddat1.fct;cmddat2.fct;person.fct")
    message(FATAL_ERROR "${fall}: rc ${rcs}, installed ${rest}, copy ${kopie}: ${meldung}")
  endif()
  foreach(t person cmddat1 cmddat2)
    file(SHA256 ${alt}/${t}.fct a)
    file(SHA256 ${ARBEIT}/${fall}/installiert/Morvask_Patientendaten/${t}.fct b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "${fall}: ${t}.fct was not copied whole")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${ARBEIT})
