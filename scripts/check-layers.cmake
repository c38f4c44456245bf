# Fails when a unit of a layer includes a header of a layer above it.
# Run as: cmake -DSOURCE_DIR=<repository> [-DSTAMP=<file>] -P check-layers.cmake
#
# Layers from the bottom; each entry is "name|folder|include root". A header of
# a layer is known by its path below the layer's include root, the way the
# layers above include it (<kvScan.h>, <data/ModuloDatos.h>, <ImprimirListado.h>).
# The program's entry (app/main.cpp) is the executable, above every library.
set(capas
    "platform|platform|platform"
    "components|components|components"
    "app|app|app"
    "reports|reports|reports")

function(cabeceras_de capa carpeta raiz salida)
    file(GLOB_RECURSE hs RELATIVE ${SOURCE_DIR}/${raiz} ${SOURCE_DIR}/${carpeta}/*.h)
    set(${salida} ${hs} PARENT_SCOPE)
endfunction()

function(unidades_de carpeta salida)
    file(GLOB_RECURSE us ${SOURCE_DIR}/${carpeta}/*.h ${SOURCE_DIR}/${carpeta}/*.cpp)
    list(FILTER us EXCLUDE REGEX "^${SOURCE_DIR}/app/main\\.cpp$")
    set(${salida} ${us} PARENT_SCOPE)
endfunction()

set(fallos "")
list(LENGTH capas n)
math(EXPR ultima "${n} - 1")
foreach(i RANGE 0 ${ultima})
    list(GET capas ${i} entrada)
    string(REPLACE "|" ";" entrada "${entrada}")
    list(GET entrada 0 nombre)
    list(GET entrada 1 carpeta)
    set(arriba "")
    math(EXPR siguiente "${i} + 1")
    if(siguiente LESS_EQUAL ultima)
        foreach(j RANGE ${siguiente} ${ultima})
            list(GET capas ${j} otra)
            string(REPLACE "|" ";" otra "${otra}")
            list(GET otra 0 otraNombre)
            list(GET otra 1 otraCarpeta)
            list(GET otra 2 otraRaiz)
            cabeceras_de(${otraNombre} ${otraCarpeta} ${otraRaiz} hs)
            foreach(h ${hs})
                list(APPEND arriba "${h}|${otraNombre}")
            endforeach()
        endforeach()
    endif()
    if(NOT arriba)
        continue()
    endif()
    unidades_de(${carpeta} unidades)
    foreach(u ${unidades})
        file(STRINGS ${u} lineas REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(l ${lineas})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${l}")
            foreach(par ${arriba})
                string(REPLACE "|" ";" par "${par}")
                list(GET par 0 h)
                list(GET par 1 capaArriba)
                if(inc STREQUAL h)
                    file(RELATIVE_PATH r ${SOURCE_DIR} ${u})
                    list(APPEND fallos "${r} (${nombre}) includes ${inc} of ${capaArriba}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(fallos)
    list(JOIN fallos "\n  " texto)
    message(FATAL_ERROR "A layer includes a header of a layer above it:\n  ${texto}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
