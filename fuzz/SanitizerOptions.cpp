// Built into every fuzzer, so a fuzzer run by hand stops at the first finding
// just as under scripts/fuzz.sh, with the framework's known fault suppressed.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VMP_UBSAN_SUPPRESSIONS;
}
