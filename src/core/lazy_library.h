// A shared library opened on its first use instead of at the program's start. The video
// libraries bring a few hundred libraries with them; linked to the program, the dynamic loader
// would open and bind them all before the main window can be made.
#pragma once

#include <mutex>

class LazyLibrary {
public:
    // `soname`: the file name the dynamic loader looks for (e.g. "libmpv.so.2").
    explicit LazyLibrary(const char* soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The function `name` of the library, opening the library on the first call; null when
    // the library or the function is missing. Thread-safe. The library stays open.
    template <typename F>
    F* Function(const char* name)
    {
        return reinterpret_cast<F*>(symbol(name));
    }

private:
    void* symbol(const char* name);

    const char* const m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
};
