/* Test control of the simulated boards. Not part of the API that
 * applications use: tests and the stand-in host include it to plug and
 * unplug boards, inject failures, freeze boards, drive time and load scenes.
 *
 * All functions are thread-safe. Functions that return uint32_t return 0 on
 * success or a code of qdx/error.h. */
#ifndef QDX_SIM_H
#define QDX_SIM_H

#include <stdint.h>

#include "qdx/device.h"
#include "qdx/export.h"

/* Operations whose result can be injected. */
typedef enum qdx_Sim_Op_e
{
    QDX_SIM_OP_DEVICE_LIST_CREATE = 0,
    QDX_SIM_OP_DEVICE_LIST_SIZE,
    QDX_SIM_OP_DEVICE_LIST_ENTRY,
    QDX_SIM_OP_DEVICE_LIST_DESTROY,
    QDX_SIM_OP_DEVICE_OPEN,
    QDX_SIM_OP_DEVICE_CLOSE,
    QDX_SIM_OP_DEVICE_NUM_RX_ANTENNAS,
    QDX_SIM_OP_DEVICE_NUM_TX_ANTENNAS,
    QDX_SIM_OP_DEVICE_INFO,
    QDX_SIM_OP_DEVICE_FIRMWARE_INFO,
    QDX_SIM_OP_DEVICE_TYPE,
    QDX_SIM_OP_METRICS_LIMITS,
    QDX_SIM_OP_TRANSLATE_METRICS,
    QDX_SIM_OP_SET_CONFIG,
    QDX_SIM_OP_GET_CONFIG,
    QDX_SIM_OP_CHIRP_TIME,
    QDX_SIM_OP_PULSE_REPETITION_TIME,
    QDX_SIM_OP_NEXT_FRAME,
    QDX_SIM_OP_STOP_ACQUISITION,
    QDX_SIM_OP_TEMPERATURE,
    QDX_SIM_OP_TX_POWER,
    QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG,
    QDX_SIM_OP_SEGMENTATION_DEFAULT_CONFIG,
    QDX_SIM_OP_CW_CREATE,
    QDX_SIM_OP_CW_DESTROY,
    QDX_SIM_OP_CW_SET_RF_FREQUENCY,
    QDX_SIM_OP_CW_GET_RF_FREQUENCY,
    QDX_SIM_OP_CW_SET_DAC,
    QDX_SIM_OP_CW_GET_DAC,
    QDX_SIM_OP_CW_SET_TX_ANTENNA,
    QDX_SIM_OP_CW_GET_TX_ANTENNA,
    QDX_SIM_OP_CW_SET_TEST_SIGNAL,
    QDX_SIM_OP_CW_GET_TEST_SIGNAL,
    QDX_SIM_OP_CW_SET_RX_ANTENNA,
    QDX_SIM_OP_CW_GET_RX_ANTENNA,
    QDX_SIM_OP_CW_SET_NUM_SAMPLES,
    QDX_SIM_OP_CW_GET_NUM_SAMPLES,
    QDX_SIM_OP_CW_SET_ADC_CONFIG,
    QDX_SIM_OP_CW_GET_ADC_CONFIG,
    QDX_SIM_OP_CW_SET_BASEBAND_CONFIG,
    QDX_SIM_OP_CW_GET_BASEBAND_CONFIG,
    QDX_SIM_OP_CW_DEFAULT_CONFIG,
    QDX_SIM_OP_CW_SAMPLING_RATE_LIMITS,
    QDX_SIM_OP_CW_CAPTURE_FRAME,
    QDX_SIM_OP_CW_IS_EMISSION_ACTIVE,
    QDX_SIM_OP_CW_START_EMISSION,
    QDX_SIM_OP_CW_STOP_EMISSION,
    QDX_SIM_OP_CW_TEMPERATURE,
    QDX_SIM_OP_CW_TX_POWER,
    QDX_SIM_OP_VELUME_OPEN,
    QDX_SIM_OP_VELUME_CLOSE,
    QDX_SIM_OP_VELUME_STOP_ACQUISITION,
    QDX_SIM_OP_VELUME_DEVICE_INFO,
    QDX_SIM_OP_VELUME_NEXT_FRAME,
    QDX_SIM_OP_VELUME_SET_CONFIG,
    QDX_SIM_OP_VELUME_GET_CONFIG,
    QDX_SIM_OP_VELUME_DEFAULT_CONFIG,
    QDX_SIM_OP_VELUME_LIMITS,
    QDX_SIM_OP_VELUME_TEMPERATURE,
    /* Operations added later come last, so the values above stay. */
    QDX_SIM_OP_TRANSLATE_CONFIG,
    QDX_SIM_OP_COUNT
} qdx_Sim_Op_t;

/* Injected "code" that makes an operation succeed with an empty result: an
 * open or create returns 0 and a null handle, a stop returns 0 and "not
 * stopped", the Doppler limits return 0 and "no limits". Other operations
 * treat it as success. */
#define QDX_SIM_EMPTY_RESULT 0xFFFFFFFFu

/* Steps of a simulated flash run (see flash_board). */
typedef enum qdx_Sim_Flash_Step_e
{
    /* activateBootloader returns false with an error text. */
    QDX_SIM_FLASH_ACTIVATE = 0,
    /* activateBootloader succeeds but the board never shows up in
     * bootloader mode (its port disappears). */
    QDX_SIM_FLASH_BOOTLOADER_MISSING,
    /* flash fails while erasing, writing or verifying. */
    QDX_SIM_FLASH_ERASE,
    QDX_SIM_FLASH_WRITE,
    QDX_SIM_FLASH_VERIFY,
    /* flash succeeds but the board never returns as a baseboard. */
    QDX_SIM_FLASH_NO_RETURN,
    QDX_SIM_FLASH_STEP_COUNT
} qdx_Sim_Flash_Step_t;

/* Counters of one board. */
typedef struct qdx_Sim_Board_Stats_s
{
    uint64_t frames_delivered;   /* FMCW and Doppler frames, CW captures */
    uint32_t acquisition_starts; /* acquisition (re)started by a fetch or a configuration */
    uint32_t emission_starts;    /* CW emission switched on */
    uint32_t emission_stops;
    double emission_on_time_s; /* simulated seconds with the CW emission on */
    uint32_t open_handles;     /* FMCW or Doppler handles open now (0 or 1) */
    uint32_t cw_controllers;   /* CW controllers alive on this board */
} qdx_Sim_Board_Stats_t;

/* Called (on the thread that made the change) after a board was plugged or
 * unplugged, or a serial port appeared, vanished or changed its ids. */
typedef void (*qdx_Sim_Change_Callback_t)(void* user);

QDX_EXTERN_C_BEGIN

/* --- boards --- */

/* Back to the start-up state: the default boards (environment variable
 * QDX_SIM_BOARDS, see the README), no injected errors, no list delay,
 * time at real speed, the scene of QDX_SIM_SCENE or the embedded one, the
 * default serial ports. Open handles of the old boards report a lost
 * connection. The change callback is kept. */
QDX_API void qdx_sim_reset(void);

/* Unplugs every board and removes every serial port. */
QDX_API void qdx_sim_unplug_all(void);

/* Plugs in a board of a shield type. uuid may be null: one is made up and
 * copied into uuid_out (at least QDX_DEVICE_UUID_SIZE bytes; may be null).
 * A baseboard serial port is plugged in with it (see qdx_sim_board_port).
 * QDX_ERROR_DOMAIN for an unknown shield type, QDX_ERROR_DEVICE_BUSY when
 * the uuid is attached already. */
QDX_API uint32_t qdx_sim_plug(uint32_t shield_type, const char* uuid, char* uuid_out);

/* Unplugs a board; its open handles report a lost connection from now on. */
QDX_API uint32_t qdx_sim_unplug(const char* uuid);

/* Callback for every plug, unplug and port change; null removes it. */
QDX_API void qdx_sim_set_change_callback(qdx_Sim_Change_Callback_t callback, void* user);

/* Real milliseconds that qdx_device_list_create waits before it answers. */
QDX_API void qdx_sim_set_list_delay_ms(uint32_t milliseconds);

/* Frozen boards deliver no frames (fetches time out); everything else works. */
QDX_API uint32_t qdx_sim_freeze(const char* uuid, int frozen);

/* Tx power that a Tx antenna (0-based) of a board reports from now on,
 * NaN included; a negative antenna restores the computed values. */
QDX_API uint32_t qdx_sim_set_tx_power(const char* uuid, int antenna, float dbm);

/* Firmware version that a board reports. */
QDX_API uint32_t qdx_sim_set_firmware_version(const char* uuid, uint32_t major, uint32_t minor,
                                              uint32_t build);

/* The firmware image a flash run wrote into a board's baseboard (the flashing
 * stand-in stores it; at most 512 KiB). */
QDX_API uint32_t qdx_sim_set_firmware_image(const char* uuid, const void* data, uint32_t size);

/* Size of the image last written into a board's baseboard (0 before any),
 * with up to capacity of its bytes copied into data (may be null). */
QDX_API uint32_t qdx_sim_firmware_image(const char* uuid, void* data, uint32_t capacity);

/* Temperature of a board now, in degrees Celsius (NaN for an unknown uuid). */
QDX_API float qdx_sim_temperature(const char* uuid);

QDX_API uint32_t qdx_sim_board_stats(const char* uuid, qdx_Sim_Board_Stats_t* stats);

/* --- failures --- */

/* Makes an operation return code for boards with this uuid (null: every
 * board, and the operations without a board). count is the number of calls
 * that fail (0: every call until cleared). */
QDX_API void qdx_sim_inject_error(qdx_Sim_Op_t op, const char* uuid, uint32_t code, uint32_t count);

/* Removes the injections of an operation (for every uuid). */
QDX_API void qdx_sim_clear_error(qdx_Sim_Op_t op);
QDX_API void qdx_sim_clear_all_errors(void);

/* --- time --- */

/* Simulated time runs at factor times real time (factor > 0), leaving any
 * manual mode. Time-outs given to the API count in simulated time. */
QDX_API void qdx_sim_time_set_scale(double factor);

/* Manual mode: simulated time stands still until qdx_sim_time_advance_ms.
 * A wait in manual mode also ends after its time-out in real time, so
 * nothing hangs when the test does not advance the clock. */
QDX_API void qdx_sim_time_set_manual(int manual);
QDX_API void qdx_sim_time_advance_ms(double milliseconds);

/* Simulated seconds since the library was loaded. */
QDX_API double qdx_sim_time_now_s(void);

/* Waits for this many simulated milliseconds (follows the time scale; in
 * manual mode, until the clock has been advanced that far). */
QDX_API void qdx_sim_sleep_ms(double milliseconds);

/* --- scene --- */

/* Replaces the scene by the JSON text or file (format in the README).
 * QDX_ERROR_INVALID_CONFIG for a text that is no valid scene,
 * QDX_ERROR_DEVICE_NOT_FOUND for a file that cannot be read; the scene
 * stays as it was then. error (may be null) receives a description. */
QDX_API uint32_t qdx_sim_scene_load_json(const char* text, char* error, uint32_t error_size);
QDX_API uint32_t qdx_sim_scene_load_file(const char* path, char* error, uint32_t error_size);

/* Back to the embedded default scene. */
QDX_API void qdx_sim_scene_load_default(void);

/* --- serial ports (baseboards for flashing) --- */

#define QDX_SIM_PORT_NAME_SIZE 64

typedef struct qdx_Sim_Port_s
{
    char name[QDX_SIM_PORT_NAME_SIZE];
    char vendor_id[5]; /* four hexadecimal digits, upper case */
    char product_id[5];
} qdx_Sim_Port_t;

/* Adds a serial port with USB ids (four hexadecimal digits each), or
 * changes the ids of an existing one. */
QDX_API uint32_t qdx_sim_port_add(const char* name, const char* vendor_id, const char* product_id);
QDX_API uint32_t qdx_sim_port_remove(const char* name);

/* Number of ports now; fills up to capacity entries. */
QDX_API uint32_t qdx_sim_port_list(qdx_Sim_Port_t* ports, uint32_t capacity);

/* Serial port of a board's baseboard (copied into name, at least
 * QDX_SIM_PORT_NAME_SIZE bytes). */
QDX_API uint32_t qdx_sim_board_port(const char* uuid, char* name);

/* Moves a port into bootloader mode (03EB:6124) or back to its baseboard
 * ids; while in bootloader mode the board behind it is missing from the
 * device list. */
QDX_API uint32_t qdx_sim_port_set_bootloader(const char* name, int bootloader);

/* Changes a port undergoes by itself after a delay, as a board does when it
 * re-enumerates. */
typedef enum qdx_Sim_Port_Change_e
{
    QDX_SIM_PORT_TO_BOOTLOADER = 0,
    QDX_SIM_PORT_TO_BASEBOARD,
    QDX_SIM_PORT_REMOVE
} qdx_Sim_Port_Change_t;

/* Applies change to the port once delay_ms of simulated time have passed
 * (seen by the next call that looks at ports or boards). */
QDX_API uint32_t qdx_sim_port_schedule(const char* name, qdx_Sim_Port_Change_t change, double delay_ms);

/* uuid of the board behind a port (empty for a bare port). */
QDX_API uint32_t qdx_sim_port_board(const char* name, char* uuid);

/* Failures of flash runs: the step fails for the next count runs (0: until
 * cleared). */
QDX_API void qdx_sim_flash_inject(qdx_Sim_Flash_Step_t step, uint32_t count);
QDX_API void qdx_sim_flash_clear(void);
/* 1 when the step is to fail now (consumes one failure). */
QDX_API int qdx_sim_flash_take(qdx_Sim_Flash_Step_t step);

QDX_EXTERN_C_END

#endif
