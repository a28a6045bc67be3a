# Fails when a file of a layer includes a project header of a layer above it.
# The layers link only downwards, but they share the source root as their
# include root, so the compiler alone would not notice an upward include.
#
#   cmake -DKOVRA_LAYER_ROOT=DIR -P CheckLayering.cmake
#
# Each row: a layer's folder, then the path prefixes its files may include
# (its own folder first). A quoted include whose first folder is one of the
# project's ("platform", "browser", "till", "desk") must match one of its row's prefixes;
# system headers and files outside the rows (tests, fuzz, bench) are not
# checked.
cmake_minimum_required(VERSION 3.25)

set(KOVRA_LAYERS
    "platform|platform/"
    "till/printer|till/printer/|platform/"
    "till/preview|till/preview/|platform/"
    "till/raster|till/raster/|till/printer/|platform/"
    "till/print-task-documents|till/print-task-documents/|platform/"
    "till/print-tasks|till/print-tasks/|till/print-task-documents/|till/raster/|till/printer/|platform/"
    # Network printers implement the print tasks' link output.
    "till/network-printers|till/network-printers/|till/print-tasks/|till/printer/|platform/"
    "till/peripherals|till/peripherals/|till/printer/|platform/"
    "till/virtual-printer|till/virtual-printer/|till/preview/|platform/"
    # What both programs' browsers share: GLib and page scripts, no device.
    "browser|browser/|platform/"
    "till/bridge|till/bridge/|browser/|till/peripherals/|till/network-printers/|till/print-tasks/|till/print-task-documents/|till/raster/|till/printer/|platform/"
    # The till's command-line checks and journal commands: the device layers
    # without a window.
    "till/doctor|till/doctor/|till/network-printers/|till/print-tasks/|till/print-task-documents/|till/raster/|till/printer/|platform/"
    # The UI process speaks the bridge's message protocol and applies its trust
    # rule, and uses nothing else of it. Of the doctor it calls the commands
    # and records its page process's ends, through headers of std types only.
    "till/shell|till/shell/|browser/|till/bridge/BridgeProtocol.h|till/bridge/DocumentTrust.h|till/doctor/TillDoctor.h|till/doctor/JournalCommands.h|till/doctor/PageProcessEndLog.h|platform/"
    "desk|desk/|browser/|platform/")
set(KOVRA_PROJECT_INCLUDE_ROOTS platform browser till desk)

if(NOT KOVRA_LAYER_ROOT)
    message(FATAL_ERROR "CheckLayering.cmake: set KOVRA_LAYER_ROOT to the source root")
endif()

set(violations "")
foreach(row IN LISTS KOVRA_LAYERS)
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields layer)
    file(GLOB_RECURSE layer_files "${KOVRA_LAYER_ROOT}/${layer}/*.h" "${KOVRA_LAYER_ROOT}/${layer}/*.cpp")
    foreach(source IN LISTS layer_files)
        file(STRINGS "${source}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS include_lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
            string(REGEX MATCH "^[^/]+" first_folder "${included}")
            if(NOT first_folder IN_LIST KOVRA_PROJECT_INCLUDE_ROOTS OR NOT included MATCHES "/")
                continue()
            endif()
            set(allowed FALSE)
            foreach(prefix IN LISTS fields)
                string(FIND "${included}" "${prefix}" position)
                if(position EQUAL 0)
                    set(allowed TRUE)
                    break()
                endif()
            endforeach()
            if(NOT allowed)
                file(RELATIVE_PATH shown "${KOVRA_LAYER_ROOT}" "${source}")
                string(APPEND violations "\n  ${shown} includes \"${included}\", above layer ${layer}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Upward includes across the layers:${violations}")
endif()
