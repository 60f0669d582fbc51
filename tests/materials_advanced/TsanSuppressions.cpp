// Thread-sanitizer builds (ZEM_SANITIZE=thread) only: the libraries below are not instrumented in
// their Debian builds, so hand-overs through their schedulers and thread pools are invisible to the
// sanitizer. Besides the render libraries, the editor's pictures are decoded and scaled by Qt, whose
// pool threads run glib's event dispatcher: memory glib allocates on one pool thread and frees on
// another is handed over inside glib. Our own code stays checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libtbb.so.12\n"
           "called_from_lib:libembree3.so.3\n"
           "called_from_lib:libOpenImageIO_Util.so.2.4\n"
           "called_from_lib:libOpenImageIO.so.2.4\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race:libembree3\n"
           "race:libglib-2.0.so.0\n"
           "race:qt6/QtCore/qobjectdefs_impl.h\n"
           "race:/usr/include/oneapi/tbb/\n";
}
#endif
