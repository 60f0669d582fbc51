// Thread-sanitizer builds (ZEM_SANITIZE=thread) only: the Debian builds of oneTBB, Embree,
// OpenImageIO, Qt (QtTest's watchdog thread too) and glib are not instrumented, so the hand-over
// of work through their schedulers and thread pools is invisible to the sanitizer and would be
// reported as races on the task objects. Qt's pool threads decode and scale pictures and run
// glib's event dispatcher: memory glib allocates on one pool thread and frees on another is
// handed over inside glib. Linked into every test executable (the hook must live in the
// executable); our own code stays checked (the render session publishes each pass to its workers
// through an atomic the sanitizer sees). The host's preview rasterizers hand their bands over
// through oneTBB's parallel_for alone, which the sanitizer cannot see: they are left out here and
// checked by the address sanitizer instead.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libtbb.so.12\n"
           "called_from_lib:libembree3.so.3\n"
           "called_from_lib:libOpenImageIO_Util.so.2.4\n"
           "called_from_lib:libOpenImageIO.so.2.4\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Test.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race:libembree3\n"
           "race:libglib-2.0.so.0\n"
           // Embree's workers compare its device's configuration strings, written by the thread
           // that created the device before it handed them work through oneTBB; the sanitizer
           // cannot unwind through Embree, so only the standard library's frame is left to match.
           "race:std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::compare\n"
           "race:qt6/QtCore/qobjectdefs_impl.h\n"
           "race:/usr/include/oneapi/tbb/\n"
           // The host's preview rasterizers: their bands are handed over by parallel_for alone.
           "race:SoftwareRasterizer::\n"
           "race:PanoramaRasterizer::\n";
}
#endif
