// Firmware flashing of radar baseboards over their serial ports.
//
// A baseboard shows up as a serial port with the USB vendor id "0C7D" and
// one of the product ids "0251", "0058" or "1058"; in its bootloader it shows
// up as "03EB":"6124". activateBootloader asks a baseboard to restart into
// its bootloader (the port changes its ids about a second later), flash
// writes an image to a board in its bootloader (erase, write, verify, reset;
// reported through onStatus and onProgress on the calling thread), after
// which the board comes back as a baseboard.
//
// On this machine the ports are the simulated ones of the radar kit; its
// test control (qdx/sim.h) adds ports, injects failures per step and scales
// the time that sleep_for and the board's delays take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define FLASH_BOARD_API __attribute__((visibility("default")))
#else
#define FLASH_BOARD_API
#endif

class FLASH_BOARD_API FlashRadarBaseboardHBX9
{
public:
    FlashRadarBaseboardHBX9();
    virtual ~FlashRadarBaseboardHBX9();

    FlashRadarBaseboardHBX9(const FlashRadarBaseboardHBX9&) = delete;
    FlashRadarBaseboardHBX9& operator=(const FlashRadarBaseboardHBX9&) = delete;

    // Names of the serial ports with these USB ids (four hexadecimal digits,
    // any letter case), in the order the system lists them.
    std::vector<std::string> findComPorts(const std::string& vendorId, const std::string& productId);

    // Switches the baseboard on port into its bootloader with the method of
    // its product id ("0251": HBX9, "0058": HBX9 legacy, "1058": FF). False
    // with a description in error when the board did not accept.
    bool activateBootloader(const std::string& productId, const std::string& port, std::string& error);

    // The three activation methods; attempts is how often the command is
    // sent before giving up (at least once).
    bool activateBootloaderRadarBaseboardHBX9(const std::string& port, std::string& error, int attempts);
    bool activateBootloaderRadarBaseboardHBX9Legacy(const std::string& port, std::string& error,
                                                    int attempts);
    bool activateBootloaderFF(const std::string& port, std::string& error, int attempts);

    // Writes the image file firmwarePath (UTF-8) to the board in its
    // bootloader on port. False with a description in error on failure; the
    // board then stays in its bootloader.
    bool flash(const std::string& port, const std::string& firmwarePath, std::string& error);

    // Waits ms milliseconds of the boards' time.
    void sleep_for(int ms);

protected:
    // Phase of a flash run ("Chip erase ...", "Write ...", "Verify ...",
    // "Device reset ...").
    virtual void onStatus(const std::string& status);
    // Bytes done of the current phase's total.
    virtual void onProgress(size_t done, size_t total);

private:
    enum class Method
    {
        Hbx9,
        Hbx9Legacy,
        FF
    };
    bool activate(Method method, const std::string& port, std::string& error, int attempts);
};
