# Checks the WebAssembly module against its pinned hash, then translates it to C.
# Inputs: WASM, EXPECTED_SHA256, WASM2C, MODULE_NAME, OUT_C
file(SHA256 "${WASM}" actual)
if(NOT actual STREQUAL EXPECTED_SHA256)
    message(FATAL_ERROR "${WASM}: SHA-256 ${actual} does not match the pinned ${EXPECTED_SHA256}")
endif()
execute_process(COMMAND "${WASM2C}" "${WASM}" -n "${MODULE_NAME}" -o "${OUT_C}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wasm2c failed on ${WASM}")
endif()
