// On x86-64 the array loops marked GASCHEM_WIDE_LOOP are also compiled for AVX2,
// chosen at run time where the processor has it: four lanes instead of two. FMA stays
// off, so that both versions round every operation alike and give the same bits.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define GASCHEM_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define GASCHEM_WIDE_LOOP
#endif
