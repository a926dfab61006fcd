/* Error state of the radar kit.
 *
 * Every function reports failure by recording a code together with the
 * source location (file, function, line) of the check that failed, and then
 * returns (null for functions that create something). Nothing throws and
 * nothing prints. The state is kept per thread; it stays set until it is
 * cleared or replaced, so callers take and clear it before a step and look at
 * it afterwards. Destroy functions never touch it. */
#ifndef QDX_ERROR_H
#define QDX_ERROR_H

#include <stdint.h>

#include "qdx/export.h"

/* No error. */
#define QDX_ERROR_NONE 0x00000u
/* A value lies outside its domain (also: an index out of range, an empty
 * input to a reduction). */
#define QDX_ERROR_DOMAIN 0x10000u
/* A required pointer argument is null. */
#define QDX_ERROR_NULL_POINTER 0x10001u
/* A configuration value is invalid (sizes, window, scale or FFT type). */
#define QDX_ERROR_INVALID_CONFIG 0x10002u
/* More items than the configured maximum. */
#define QDX_ERROR_TOO_MANY_ITEMS 0x10003u
/* A numerical step cannot be carried out: a matrix is not positive definite
 * or singular, or operand dimensions do not match. */
#define QDX_ERROR_NUMERICAL 0x10007u
/* Memory could not be allocated. */
#define QDX_ERROR_ALLOCATION 0x10008u
/* The device does not support temperature readings. */
#define QDX_ERROR_TEMPERATURE_NOT_SUPPORTED 0x1000Cu
/* A count would drop below zero. */
#define QDX_ERROR_COUNT_BELOW_ZERO 0x1000Du
/* Communication with the device failed. */
#define QDX_ERROR_COMMUNICATION 0x11000u
/* No attached board matches the request. */
#define QDX_ERROR_DEVICE_NOT_FOUND 0x11001u
/* Communication with the device was lost during an operation. */
#define QDX_ERROR_COMMUNICATION_LOST 0x11002u
/* The board is already opened by another handle. */
#define QDX_ERROR_DEVICE_BUSY 0x11003u
/* No frame arrived within the time-out. */
#define QDX_ERROR_FRAME_TIMEOUT 0x1100Du
/* The device's FIFO overflowed; samples were lost. */
#define QDX_ERROR_FIFO_OVERFLOW 0x1100Eu
/* No compatible device found (firmware not supported). */
#define QDX_ERROR_FIRMWARE_NOT_SUPPORTED 0x11010u
/* The device does not meet a requirement of the caller. */
#define QDX_ERROR_DEVICE_REQUIREMENT 0x11011u
/* The CW controller does not support temperature readings. */
#define QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED 0x11016u

QDX_EXTERN_C_BEGIN

/* Current code of the calling thread, 0 when none; does not clear it. */
QDX_API uint32_t qdx_error_get(void);

/* Current code of the calling thread; clears the state. */
QDX_API uint32_t qdx_error_get_and_clear(void);

/* Records code and location for the calling thread. Code 0 clears the state.
 * file and function may be null; they are copied (long texts truncated). */
QDX_API void qdx_error_set_internal(const char* file, const char* function, uint32_t line, uint32_t code);

/* Stable English text for a code; never null (unknown codes give
 * "Unknown error"). */
QDX_API const char* qdx_error_text(uint32_t code);

QDX_EXTERN_C_END

/* Records code with the caller's location. */
#define QDX_ERROR_SET(code) qdx_error_set_internal(__FILE__, __func__, (uint32_t)__LINE__, (code))

#endif
