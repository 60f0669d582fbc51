#include "ModuleFolder.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace zem {

namespace {
QString findModuleFolder() {
    Dl_info info{};
    // Any address inside this library names it; this function's own is the simplest.
    if (dladdr(reinterpret_cast<void*>(&findModuleFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().absolutePath();
}
}  // namespace

QString moduleFolder() {
    static const QString folder = findModuleFolder();
    return folder;
}

}  // namespace zem
