// A stand-in for a broken maker's library: no machine name, no message text,
// and no update function at all.

#if defined(_WIN32)
#define STUB_EXPORT extern "C" __declspec(dllexport)
#else
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

STUB_EXPORT const char* fun_GetPCName() { return nullptr; }

STUB_EXPORT const char* _fun_msg(const char*, const char*, const char*, const char*) {
  return nullptr;
}
