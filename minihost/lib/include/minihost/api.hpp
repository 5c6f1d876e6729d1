// What PavokAPI exports to the programs that link it.
#pragma once

#if defined(_WIN32)
#if defined(PAVOK_BUILDING_API)
#define MINIHOST_API __declspec(dllexport)
#else
#define MINIHOST_API __declspec(dllimport)
#endif
#else
#define MINIHOST_API __attribute__((visibility("default")))
#endif
