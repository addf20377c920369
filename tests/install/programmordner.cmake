# Installs the build into a fresh prefix and checks that the installed program folder holds
# every file the build puts into its program folder, the executable runnable, and none of the
# files the program writes there at run time (a pointer file would lead the installed program
# back to the build tree's data folder).
#   cmake -DBUILD=<build dir> -DPROGRAMM=<build program folder> -DZIEL=<prefix> -P programmordner.cmake
file(REMOVE_RECURSE ${ZIEL})
# Written into a program folder at run time, so possibly in the build's one.
set(laufzeit dbpfad.ini Errorlog.txt firsttime.ini error.dat nowarning.txt)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${ZIEL}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
file(GLOB gebaut RELATIVE ${PROGRAMM} ${PROGRAMM}/*)
file(GLOB installiert RELATIVE ${ZIEL}/program ${ZIEL}/program/*)
list(REMOVE_ITEM gebaut ${laufzeit})
list(SORT gebaut)
list(SORT installiert)
if(NOT gebaut STREQUAL installiert)
  message(FATAL_ERROR "program folder\n  built:     ${gebaut}\n  installed: ${installiert}")
endif()
foreach(name trelvano person.fct cmddat1.fct cmddat2.fct hilfe_texte.rtf temp14.avi)
  if(NOT EXISTS ${ZIEL}/program/${name})
    message(FATAL_ERROR "not installed: ${name}")
  endif()
endforeach()
execute_process(COMMAND test -x ${ZIEL}/program/trelvano RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed program is not executable")
endif()
file(REMOVE_RECURSE ${ZIEL})
