// pow from the system's msvcrt.dll instead of the static one of the
// compiler's support library, which brings 2.5 KB of x87 code and its error
// reporting along. The only caller is the pitch table, whose values lie far
// from any rounding tie, so any pow accurate to a few units in the last place
// gives every entry exactly.
namespace {

using PowRoutine = double (*)(double, double);

}  // namespace

// The import table's pointer to msvcrt's pow (the 32-bit C names carry a
// leading underscore).
#if defined(__i386__)
extern "C" const PowRoutine SystemPow __asm__("__imp__pow");
#else
extern "C" const PowRoutine SystemPow __asm__("__imp_pow");
#endif

extern "C" double pow(double base, double exponent) { return SystemPow(base, exponent); }
