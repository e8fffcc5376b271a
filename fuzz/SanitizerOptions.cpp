// Built into every fuzzer, so a finding replayed by hand shows where it
// happened, as under scripts/sanitizers.sh.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
