/*
 * Each probe asks the compiler's __builtin_cpu_supports on its first call and keeps the answer in
 * a function-local static, which C++ initializes once even with several threads; builds for other
 * processors answer false.
 */
#include "foundation/core/cpu_features.h"

namespace cpu {

#if defined(__i386__) || defined(__x86_64__)
bool HasMmx() {
    static const bool has = __builtin_cpu_supports("mmx");
    return has;
}
bool HasSse42() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
bool HasPclmul() {
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
bool HasMmx() { return false; }
bool HasSse42() { return false; }
bool HasPclmul() { return false; }
bool HasAvx2() { return false; }
#endif

}  // namespace cpu
