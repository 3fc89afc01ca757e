# The version the tests, the fuzz checks and the benchmarks expect the
# module to name, written here on its own rather than taken from
# project(): a module that names another version fails them. Raising the
# version means the project's version in CMakeLists.txt and these two.
set(BRIVANTO_EXPECTED_VERSION_TEXT "0.32b6")
set(BRIVANTO_EXPECTED_VERSION "0.32.0.6")

# Hands the expected version to TARGET's sources as the string macros
# BRIVANTO_EXPECTED_VERSION_TEXT and BRIVANTO_EXPECTED_VERSION.
function(brivanto_expect_version target)
  target_compile_definitions(${target} PRIVATE
    BRIVANTO_EXPECTED_VERSION_TEXT="${BRIVANTO_EXPECTED_VERSION_TEXT}"
    BRIVANTO_EXPECTED_VERSION="${BRIVANTO_EXPECTED_VERSION}")
endfunction()
