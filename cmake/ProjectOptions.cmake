# One INTERFACE target carries the language standard, the warnings (as errors) and the sanitizers.
add_library(vimbra_options INTERFACE)
target_compile_features(vimbra_options INTERFACE cxx_std_20)
target_compile_options(vimbra_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
# GCC 12 reports std::optional<QString> as maybe-uninitialized at -O2 (a known false positive).
target_compile_options(vimbra_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
target_compile_definitions(vimbra_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)

option(VIMBRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VIMBRA_SANITIZE)
    target_compile_options(vimbra_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(vimbra_options INTERFACE -fsanitize=address,undefined)
endif()
