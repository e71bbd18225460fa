/*
 * Opens the library once at first lookup; a failed open leaves every lookup null.
 */
#include "core/lazy_library.h"

#include <dlfcn.h>

void* LazyLibrary::symbol(const char* name)
{
    std::call_once(m_once, [this] { m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL); });
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}
