#pragma once

// Parts of the program that the first window does not need (the sound stack,
// the history of answers, the progress window) are built as modules of their
// own and loaded from beside the executable when first used, so start-up maps
// none of their libraries. A module that needs the platform layer links its
// shared library, libsumquill_platform.so, as the program does: the error box,
// the title, the fakes and the installs it reaches are the program's own.

#include <QString>

// The entry point named `symbol` of the module `name` (a file
// "libsumquill_<name>.so" beside the executable), loading the module on the
// first call. Throws SumquillError naming the file and the loader's reason when
// the module or its entry point cannot be had. Safe to call from any thread.
void* ModuleEntry(const QString& name, const char* symbol);

// The same entry point as a typed function pointer.
template <typename Function>
Function* ModuleFunction(const QString& name, const char* symbol) {
    return reinterpret_cast<Function*>(ModuleEntry(name, symbol));
}

// The entry point `entry` of the module `name`, typed and named by its
// declaration in the module's own header, which the module's definition is
// checked against: neither side can spell it differently.
#define SUMQUILL_MODULE_ENTRY(name, entry) ModuleFunction<decltype(entry)>(name, #entry)
