/* Symbol export and C linkage for the radar kit's public API. */
#ifndef QDX_EXPORT_H
#define QDX_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define QDX_API __attribute__((visibility("default")))
#else
#define QDX_API
#endif

#ifdef __cplusplus
#define QDX_EXTERN_C_BEGIN                                                                                   \
    extern "C"                                                                                               \
    {
#define QDX_EXTERN_C_END }
#else
#define QDX_EXTERN_C_BEGIN
#define QDX_EXTERN_C_END
#endif

#endif
