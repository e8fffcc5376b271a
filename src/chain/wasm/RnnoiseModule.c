/* The runtime the translated module needs, written so that it keeps no
 * process-wide mutable state and installs no signal handlers: memory accesses
 * are bounds-checked by the generated code, and a trap jumps back to the guard
 * of the calling thread only. */
#include "RnnoiseModule.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "rnnoise_wasm.h"

#if defined(_WIN32)
#define VMP_SETJMP(buffer) setjmp(buffer)
#define VMP_LONGJMP(buffer) longjmp(buffer, 1)
#else
/* The underscore forms skip the signal mask, so a guarded call makes no system call. */
#define VMP_SETJMP(buffer) _setjmp(buffer)
#define VMP_LONGJMP(buffer) _longjmp(buffer, 1)
#endif

typedef struct {
    jmp_buf buffer;
    wasm_rt_trap_t code;
} TrapTarget;

/* Per thread: a trap can only ever return to the guard of its own thread. */
static _Thread_local TrapTarget* current_target;

struct Z_a_instance_t {
    Z_rnnoise_instance_t* module;
};

struct VmpRnnoiseModule {
    Z_rnnoise_instance_t instance;
    struct Z_a_instance_t imports;
    uint32_t state;
    uint32_t in_frame;
    uint32_t out_frame;
    atomic_int trap_code;
};

/* ---- runtime functions called by the generated code ---- */

bool wasm_rt_is_initialized(void) { return true; }

void wasm_rt_trap(wasm_rt_trap_t code) {
    TrapTarget* target = current_target;
    if (target == NULL) abort(); /* unreachable: every entry into the module is guarded */
    target->code = code == WASM_RT_TRAP_NONE ? WASM_RT_TRAP_UNREACHABLE : code;
    VMP_LONGJMP(target->buffer);
}

/* The signature itself is the type id, so equal signatures compare equal in
 * every instance without a shared registry: 3 bits per value type, then the
 * counts. Signatures too long for that get a hash in the upper half. */
uint32_t wasm_rt_register_func_type(uint32_t params, uint32_t results, ...) {
    va_list types;
    uint32_t total = params + results;
    uint64_t code = ((uint64_t)params << 2) | results;
    uint32_t hash = 2166136261u;
    va_start(types, results);
    for (uint32_t i = 0; i < total; ++i) {
        uint32_t type = (uint32_t)va_arg(types, int);
        code = (code << 3) | (type + 1);
        hash = (hash ^ type) * 16777619u;
    }
    va_end(types);
    if (params < 8 && results < 4 && total <= 8) return (uint32_t)code;
    return 0x80000000u | ((hash ^ (params << 8) ^ results) & 0x7fffffffu);
}

void wasm_rt_allocate_memory(wasm_rt_memory_t* memory, uint32_t initial_pages, uint32_t max_pages) {
    size_t bytes = (size_t)initial_pages * 65536u;
    memory->data = calloc(bytes ? bytes : 1, 1);
    if (memory->data == NULL) wasm_rt_trap(WASM_RT_TRAP_EXHAUSTION);
    memory->pages = initial_pages;
    memory->max_pages = max_pages;
    memory->size = (uint32_t)bytes;
}

void wasm_rt_free_memory(wasm_rt_memory_t* memory) {
    free(memory->data);
    memory->data = NULL;
    memory->size = 0;
}

void wasm_rt_allocate_funcref_table(wasm_rt_funcref_table_t* table, uint32_t elements, uint32_t max_elements) {
    table->data = calloc(elements ? elements : 1, sizeof(wasm_rt_funcref_t));
    if (table->data == NULL) wasm_rt_trap(WASM_RT_TRAP_EXHAUSTION);
    table->size = elements;
    table->max_size = max_elements;
}

void wasm_rt_free_funcref_table(wasm_rt_funcref_table_t* table) {
    free(table->data);
    table->data = NULL;
    table->size = 0;
}

/* ---- imports of the module ---- */

/* emscripten_resize_heap: the initial memory holds the denoiser many times over; never grow. */
u32 Z_aZ_a(struct Z_a_instance_t* imports, u32 requested_size) {
    (void)imports;
    (void)requested_size;
    return 0;
}

/* emscripten_memcpy_big */
void Z_aZ_b(struct Z_a_instance_t* imports, u32 dest, u32 src, u32 n) {
    wasm_rt_memory_t* memory = &imports->module->w2c_c;
    if ((uint64_t)dest + n > memory->size || (uint64_t)src + n > memory->size) wasm_rt_trap(WASM_RT_TRAP_OOB);
    memmove(memory->data + dest, memory->data + src, n);
}

/* ---- guarded calls ---- */

static void init_module_once(void) { Z_rnnoise_init_module(); }

#if defined(_WIN32)
#include <windows.h>
static INIT_ONCE module_once = INIT_ONCE_STATIC_INIT;
static BOOL CALLBACK init_module_callback(PINIT_ONCE once, PVOID parameter, PVOID* context) {
    (void)once;
    (void)parameter;
    (void)context;
    init_module_once();
    return TRUE;
}
static void ensure_module_initialised(void) { InitOnceExecuteOnce(&module_once, init_module_callback, NULL, NULL); }
#else
#include <pthread.h>
static pthread_once_t module_once = PTHREAD_ONCE_INIT;
static void ensure_module_initialised(void) { pthread_once(&module_once, init_module_once); }
#endif

typedef enum { CALL_INSTANTIATE, CALL_SETUP, CALL_REINIT, CALL_PROCESS } CallKind;

typedef struct {
    CallKind kind;
    uint32_t out_address;
    uint32_t in_address;
    float probability;
} Call;

static void run_call(VmpRnnoiseModule* module, Call* call) {
    Z_rnnoise_instance_t* instance = &module->instance;
    switch (call->kind) {
        case CALL_INSTANTIATE:
            Z_rnnoise_instantiate(instance, &module->imports);
            break;
        case CALL_SETUP:
            Z_rnnoiseZ_d(instance); /* static constructors */
            module->state = Z_rnnoiseZ_f(instance, 0);
            module->in_frame = Z_rnnoiseZ_g(instance, VMP_RNNOISE_FRAME * sizeof(float));
            module->out_frame = Z_rnnoiseZ_g(instance, VMP_RNNOISE_FRAME * sizeof(float));
            if (module->state == 0 || module->in_frame == 0 || module->out_frame == 0)
                wasm_rt_trap(WASM_RT_TRAP_EXHAUSTION);
            break;
        case CALL_REINIT:
            /* The library's init allocates the recurrent state anew without freeing
               the old; destroy and create return it to the module's heap instead. */
            Z_rnnoiseZ_h(instance, module->state);
            module->state = Z_rnnoiseZ_f(instance, 0);
            if (module->state == 0) wasm_rt_trap(WASM_RT_TRAP_EXHAUSTION);
            break;
        case CALL_PROCESS:
            call->probability = Z_rnnoiseZ_j(instance, module->state, call->out_address, call->in_address);
            break;
    }
}

/* Runs one call into the module; a trap comes back here as its code and breaks the module. */
static int guarded(VmpRnnoiseModule* module, Call* call) {
    if (atomic_load_explicit(&module->trap_code, memory_order_relaxed) != 0)
        return atomic_load_explicit(&module->trap_code, memory_order_relaxed);
    TrapTarget target;
    TrapTarget* volatile previous = current_target;
    target.code = WASM_RT_TRAP_NONE;
    current_target = &target;
    if (VMP_SETJMP(target.buffer) == 0) run_call(module, call);
    current_target = previous;
    if (target.code != WASM_RT_TRAP_NONE)
        atomic_store_explicit(&module->trap_code, (int)target.code, memory_order_relaxed);
    return (int)target.code;
}

VmpRnnoiseModule* vmp_rnnoise_create(void) {
    ensure_module_initialised();
    VmpRnnoiseModule* module = calloc(1, sizeof(VmpRnnoiseModule));
    if (module == NULL) return NULL;
    module->imports.module = &module->instance;
    atomic_init(&module->trap_code, 0);
    Call instantiate = {CALL_INSTANTIATE, 0, 0, 0.0f};
    Call setup = {CALL_SETUP, 0, 0, 0.0f};
    if (guarded(module, &instantiate) != 0 || guarded(module, &setup) != 0) {
        vmp_rnnoise_destroy(module);
        return NULL;
    }
    return module;
}

void vmp_rnnoise_destroy(VmpRnnoiseModule* module) {
    if (module == NULL) return;
    /* Dropping the whole linear memory frees the state with it. */
    Z_rnnoise_free(&module->instance);
    free(module);
}

int vmp_rnnoise_reinit(VmpRnnoiseModule* module) {
    Call call = {CALL_REINIT, 0, 0, 0.0f};
    return guarded(module, &call);
}

int vmp_rnnoise_process_at(VmpRnnoiseModule* module, uint32_t out_address, uint32_t in_address,
                           float* probability) {
    Call call = {CALL_PROCESS, out_address, in_address, 0.0f};
    int code = guarded(module, &call);
    *probability = code == 0 ? call.probability : 0.0f;
    return code;
}

int vmp_rnnoise_process(VmpRnnoiseModule* module, const float* in, float* out, float* probability) {
    const size_t frame_bytes = VMP_RNNOISE_FRAME * sizeof(float);
    uint8_t* memory = module->instance.w2c_c.data;
    memcpy(memory + module->in_frame, in, frame_bytes);
    int code = vmp_rnnoise_process_at(module, module->out_frame, module->in_frame, probability);
    if (code == 0)
        memcpy(out, memory + module->out_frame, frame_bytes);
    else
        memset(out, 0, frame_bytes);
    return code;
}

int vmp_rnnoise_trap_code(const VmpRnnoiseModule* module) {
    return atomic_load_explicit(&((VmpRnnoiseModule*)module)->trap_code, memory_order_relaxed);
}
