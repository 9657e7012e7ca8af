// The fee library's exported function, as the module calls it and a fee library exports it.
//
//   uint8_t GetFreeFees(orgCode, coopMedCode, idNo, diagNo, &message, &amount, &note, 1)
//
// - The four key values: zero-terminated texts in the system's 8-bit code page (GBK, code
//   page 936), or a null pointer for an empty value.
// - message: set by the library whenever it refuses; a zero-terminated GBK text that stays the
//   library's (the caller copies it and frees nothing).
// - amount: the amount the library worked out.
// - note: initially null; the library may fill it with a wide string allocated by malloc (this
//   platform's stand-in for a system string), which the caller frees.
// - the last argument: the integer 1.
// - result: nonzero (only the lowest byte counts) for an acceptance.
//
// The library lives under "Module/" of the host program's folder as kFeeLibraryFile.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define FEE_CALL __stdcall
#else
#define FEE_CALL
#endif

// How a fee library marks the function as exported.
#if defined(_WIN32)
#define FEE_EXPORT __declspec(dllexport)
#else
#define FEE_EXPORT [[gnu::visibility("default")]]
#endif

extern "C" {
using TGetFreeFees = uint8_t(FEE_CALL*)(const char* orgCode, const char* coopMedCode, const char* idNo,
                                        const char* diagNo, char** message, double* amount, wchar_t** note,
                                        int32_t kind);
}

#if defined(_WIN32)
inline constexpr const char* kFeeLibraryFile = "Module/FeeInterFace.dll";
#else
inline constexpr const char* kFeeLibraryFile = "Module/FeeInterFace.so";
#endif
inline constexpr const char* kFeeLibraryFunction = "GetFreeFees";
