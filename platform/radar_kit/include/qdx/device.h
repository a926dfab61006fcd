/* Radar boards: the list of attached boards, the FMCW board handle and the
 * device configuration record.
 *
 * Board kinds (shield type, chip, antennas):
 *   512  ZR4310   3 Rx, 1 Tx   FMCW
 *   513  ZR4311P  1 Rx, 1 Tx   FMCW
 *   514  ZR4330   4 Rx, 2 Tx   FMCW (time-division MIMO)
 *   1025 ZD5200   2 Rx, 2 Tx   pulsed Doppler (see qdx/device_doppler.h)
 *
 * Results: operations that talk to a board return a code, 0 on success, and
 * also record a failure in the error state of qdx/error.h. Codes come from
 * qdx/error.h; qdx_error_text turns a code into its text. The few functions
 * that return a value directly (create_dummy, antenna counts) report failure
 * through the error state only.
 *
 * Every handle may be used from several threads at once: calls are
 * serialised per board, and a waiting frame fetch does not block the other
 * operations on the same handle. */
#ifndef QDX_DEVICE_H
#define QDX_DEVICE_H

#include <stdint.h>

#include "qdx/error.h"
#include "qdx/export.h"

/* Shield type of a board as the device list reports it (4 bytes). */
typedef enum qdx_Device_Shield_Type_e
{
    QDX_SHIELD_TYPE_UNKNOWN = 0,
    QDX_SHIELD_TYPE_ZR4310 = 512,
    QDX_SHIELD_TYPE_ZR4311P = 513,
    QDX_SHIELD_TYPE_ZR4330 = 514,
    QDX_SHIELD_TYPE_ZD5200 = 1025
} qdx_Device_Shield_Type_t;

/* Device type of a chip, as qdx_device_get_type reports it and as the
 * default-configuration calls and qdx_device_create_dummy take it. */
typedef enum qdx_Device_Type_e
{
    QDX_DEVICE_TYPE_ZR4310 = 1,
    QDX_DEVICE_TYPE_ZR4311P = 2,
    QDX_DEVICE_TYPE_ZR4330 = 3,
    QDX_DEVICE_TYPE_ZD5200 = 4,
    QDX_DEVICE_TYPE_UNKNOWN = 7
} qdx_Device_Type_t;

/* MIMO modes of qdx_Device_Config_t. */
#define QDX_MIMO_OFF 0u
#define QDX_MIMO_TDM 1u

/* Chirp and frame configuration of an FMCW board. */
typedef struct qdx_Device_Config_s
{
    uint32_t sample_rate_hz;
    uint32_t rx_mask; /* bit n = Rx antenna n+1 */
    uint32_t tx_mask; /* bit n = Tx antenna n+1 */
    uint32_t tx_power_level;
    uint32_t if_gain_db;
    uint64_t lower_frequency_hz;
    uint64_t upper_frequency_hz;
    uint32_t num_samples_per_chirp;
    uint32_t num_chirps_per_frame;
    float chirp_repetition_time_s; /* start-to-start time of two chirps (any Tx) */
    float frame_repetition_time_s;
    uint32_t mimo_mode; /* QDX_MIMO_OFF or QDX_MIMO_TDM */
} qdx_Device_Config_t;

/* Handle of an opened FMCW board or of a dummy device. */
typedef struct RadarDeviceBase qdx_Device_t;
#ifndef __cplusplus
typedef struct RadarDeviceBase RadarDeviceBase;
#endif

/* List of attached boards, taken at the time of qdx_device_list_create. */
typedef struct qdx_Device_List_s qdx_Device_List_t;

#define QDX_DEVICE_UUID_SIZE 60

/* One entry of the device list: the shield type in the first 4 bytes, then
 * at byte 4 the board's uuid as NUL-terminated text. */
typedef struct qdx_Device_List_Entry_s
{
    qdx_Device_Shield_Type_t shield_type;
    char uuid[QDX_DEVICE_UUID_SIZE];
} qdx_Device_List_Entry_t;

#define QDX_DEVICE_TEXT_SIZE 128

/* What a board reports about itself. The description starts with the chip
 * name followed by a space. */
typedef struct qdx_Device_Info_s
{
    char description[QDX_DEVICE_TEXT_SIZE];
    uint64_t min_rf_frequency_hz;
    uint64_t max_rf_frequency_hz;
    uint32_t num_rx_antennas;
    uint32_t num_tx_antennas;
} qdx_Device_Info_t;

/* Firmware of the board's baseboard. */
typedef struct qdx_Firmware_Info_s
{
    uint32_t version_major;
    uint32_t version_minor;
    uint32_t version_build;
    char description[QDX_DEVICE_TEXT_SIZE];
} qdx_Firmware_Info_t;

QDX_EXTERN_C_BEGIN

/* --- device list --- */

/* Takes the list of boards attached now. *list is null on failure. */
QDX_API uint32_t qdx_device_list_create(qdx_Device_List_t** list);
QDX_API uint32_t qdx_device_list_size(const qdx_Device_List_t* list, uint32_t* size);
/* Entry index (0 .. size-1); QDX_ERROR_DOMAIN for an index out of range. */
QDX_API uint32_t qdx_device_list_entry(const qdx_Device_List_t* list, uint32_t index,
                                       qdx_Device_List_Entry_t* entry);
/* Releases the list (also when it reports an error); accepts null. */
QDX_API uint32_t qdx_device_list_destroy(qdx_Device_List_t* list);

/* --- opening and closing --- */

/* Opens the FMCW board with this uuid. Codes: QDX_ERROR_DEVICE_NOT_FOUND (no
 * such board attached), QDX_ERROR_DEVICE_BUSY (already open),
 * QDX_ERROR_FIRMWARE_NOT_SUPPORTED (the board is no FMCW board),
 * QDX_ERROR_COMMUNICATION. *device is null on failure. */
QDX_API uint32_t qdx_device_open(const char* uuid, qdx_Device_t** device);

/* Closes the board and releases the handle, whatever the result; accepts
 * null (returns 0). */
QDX_API uint32_t qdx_device_close(qdx_Device_t* device);

/* A device without hardware for a device type (qdx_Device_Type_t): it
 * answers the antenna counts and device queries of its chip but delivers no
 * frames. Null with QDX_ERROR_DOMAIN for an unknown type. */
QDX_API qdx_Device_t* qdx_device_create_dummy(uint32_t device_type);

/* Releases an opened board or a dummy device; accepts null and leaves the
 * error state untouched. */
QDX_API void qdx_device_destroy(qdx_Device_t* device);

/* Number of Rx / Tx antennas of the device's chip; 0 with the error state
 * set on failure. */
QDX_API uint32_t qdx_device_get_num_rx_antennas(const qdx_Device_t* device);
QDX_API uint32_t qdx_device_get_num_tx_antennas(const qdx_Device_t* device);

QDX_API uint32_t qdx_device_get_info(const qdx_Device_t* device, qdx_Device_Info_t* info);
QDX_API uint32_t qdx_device_get_firmware_info(const qdx_Device_t* device, qdx_Firmware_Info_t* info);
/* Device type of the chip (qdx_Device_Type_t). */
QDX_API uint32_t qdx_device_get_type(const qdx_Device_t* device, uint32_t* device_type);

/* --- device configuration record --- */

/* Bandwidth of the chirp: upper minus lower frequency, in Hz (0 for null,
 * with the error state set). */
QDX_API float qdx_devconf_get_bandwidth(const qdx_Device_Config_t* config);

/* Centre of the chirp: the midpoint of lower and upper frequency, in Hz. */
QDX_API float qdx_devconf_get_center_frequency(const qdx_Device_Config_t* config);

/* Time between two chirps of the same Tx antenna: the chirp repetition time
 * times the number of Tx antennas taking turns (1 unless MIMO is TDM). */
QDX_API uint32_t qdx_devconf_get_pulse_repetition_time(const qdx_Device_Config_t* config, float* seconds);

QDX_EXTERN_C_END

#endif
