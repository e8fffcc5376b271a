/* RNNoise, translated from WebAssembly, behind a small C interface.
 *
 * Every module owns its own linear memory and instance, so modules run on
 * different threads at once. A trap inside the module never leaves the call
 * that caused it: the call returns the trap code, the module is marked broken
 * and refuses further work, and the process carries on. */
#ifndef VMP_RNNOISE_MODULE_H
#define VMP_RNNOISE_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VMP_RNNOISE_FRAME = 480 };

typedef struct VmpRnnoiseModule VmpRnnoiseModule;

/* Allocates the module and a denoiser state with the built-in model. NULL on failure. */
VmpRnnoiseModule* vmp_rnnoise_create(void);
void vmp_rnnoise_destroy(VmpRnnoiseModule* module);

/* Returns the denoiser state to its initial state. 0 on success, else the trap code. */
int vmp_rnnoise_reinit(VmpRnnoiseModule* module);

/* One frame of 480 samples in 16-bit scale. Writes the voice probability.
 * 0 on success, else the trap code (out is then zeroed). Allocates nothing. */
int vmp_rnnoise_process(VmpRnnoiseModule* module, const float* in, float* out, float* probability);

/* The raw frame call on addresses inside the module's memory, which the frame
 * call above uses after copying the frame in. 0 or the trap code. */
int vmp_rnnoise_process_at(VmpRnnoiseModule* module, uint32_t out_address, uint32_t in_address,
                           float* probability);

/* 0 while healthy, else the code of the trap that broke the module. */
int vmp_rnnoise_trap_code(const VmpRnnoiseModule* module);

#ifdef __cplusplus
}
#endif

#endif
