// ThreadSanitizer's suppressions, built into every test program of the ThreadSanitizer
// build so that running a test binary or ctest directly judges it as CI does. Every entry
// names a library that is not instrumented and synchronises in ways the sanitizer cannot
// see.
//
// Mesa's software rasteriser (the headless EGL device): its worker threads hand fences back
// with futexes, so destroying a fence after the wait reads as a race.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:swrast_dri.so\n";
}
