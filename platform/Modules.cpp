#include "Modules.h"

#include "Error.h"
#include "Files.h"

#include <QLibrary>

void* ModuleEntry(const QString& name, const char* symbol) {
    // QLibrary keeps a loaded module loaded for the rest of the run; it is
    // never unloaded, since its objects may outlive any caller.
    QLibrary module(ExecutableDirectory() + QStringLiteral("/libsumquill_") + name +
                    QStringLiteral(".so"));
    if (!module.load())
        throw SumquillError(module.errorString());
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry)
        throw SumquillError(module.errorString());
    return reinterpret_cast<void*>(entry);
}
