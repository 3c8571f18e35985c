# Gives the MSI's summary the installer's language, Russian (1049), which
# wixl always writes as 1033 (its template is "ARCH;1033"):
#   cmake -DMSI=FILE -DWXS=SOURCE -DSUBJECT=TEXT -DAUTHOR=TEXT -P msi-language.cmake
# The package's own code (the summary's revision number) is kept.
# wixl also leaves the database in codepage 0, into which it writes no text
# outside ASCII, and so drops the Russian downgrade message of SOURCE: the
# database is given the Cyrillic codepage, 1251, and the message after it.
execute_process(COMMAND msiinfo suminfo ${MSI} OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
if(NOT summary MATCHES "Template: ([a-zA-Z0-9]+);")
    message(FATAL_ERROR "no template in the summary of ${MSI}:\n${summary}")
endif()
set(architecture ${CMAKE_MATCH_1})
if(NOT summary MATCHES "Revision number \\(UUID\\): ([{}A-F0-9-]+)")
    message(FATAL_ERROR "no package code in the summary of ${MSI}:\n${summary}")
endif()
execute_process(COMMAND msibuild ${MSI} -s ${SUBJECT} ${AUTHOR} "${architecture};1049" ${CMAKE_MATCH_1}
                COMMAND_ERROR_IS_FATAL ANY)

file(READ ${WXS} source)
if(NOT source MATCHES "DowngradeErrorMessage=\"([^\"']+)\"")
    message(FATAL_ERROR "no DowngradeErrorMessage without quotes in ${WXS}")
endif()
set(downgrade "${CMAKE_MATCH_1}")
get_filename_component(work ${MSI} DIRECTORY)
set(codepage ${work}/_ForceCodepage.idt)
file(WRITE ${codepage} "\r\n\r\n1251\t_ForceCodepage\r\n")
execute_process(COMMAND msibuild ${MSI} -i ${codepage} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${codepage})
execute_process(COMMAND msibuild ${MSI} -q
                "UPDATE `LaunchCondition` SET `Description` = '${downgrade}' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'"
                COMMAND_ERROR_IS_FATAL ANY)
