#ifndef TROVANE_EXPORT_HPP
#define TROVANE_EXPORT_HPP

// Factory functions keep their plain names in the shared library so that an
// application can also find them with dlsym.
#define TROV_EXPORT extern "C" __attribute__((visibility("default")))

#endif
