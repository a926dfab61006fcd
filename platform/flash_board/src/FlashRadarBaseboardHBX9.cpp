/*
 * Takes a radar baseboard of the simulation from its firmware into its bootloader and through a
 * flash run. Activation schedules the port's change of ids and returns at once, so a caller polls
 * findComPorts until the bootloader ids show up and then calls flash. flash checks the port, the
 * file and the version in its name before it erases, passes over the pages twice, and hands the
 * image to the simulation after both passes. The object keeps no state between calls: the port
 * list is read afresh whenever a port is looked up.
 */
#include "FlashRadarBaseboardHBX9.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "qdx/sim.h"

namespace
{

const char* const kBaseboardVendor = "0C7D";
const char* const kBootloaderVendor = "03EB";
const char* const kBootloaderProduct = "6124";

// Times of the board, in milliseconds.
constexpr double kRestartIntoBootloader = 1000.0;
constexpr double kRestartIntoFirmware = 800.0;
constexpr int kEraseTime = 300;
constexpr int kPageTime = 4; // per page written or verified
constexpr size_t kPageSize = 4096;
// An image of exactly 524288 bytes still fits; one byte more is refused.
constexpr size_t kFlashSize = 512 * 1024;
constexpr size_t kMinimumImage = 8;

std::string upper(std::string text)
{
    for (char& c : text)
    {
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

struct PortState
{
    bool found = false;
    std::string vendorId;
    std::string productId;
};

// Looks the port up by its exact name; an unknown name gives a state with found false and empty
// ids.
PortState portState(const std::string& name)
{
    // The first call gets the number of ports, and eight spare entries leave room for ports that
    // appear before the second call. The loop stops at the returned count and at the vector's
    // size, so a count larger than the room does not lead past the end.
    std::vector<qdx_Sim_Port_t> ports(qdx_sim_port_list(nullptr, 0) + 8);
    const uint32_t n = qdx_sim_port_list(ports.data(), static_cast<uint32_t>(ports.size()));
    for (uint32_t i = 0; i < n && i < ports.size(); ++i)
    {
        if (name == ports[i].name)
        {
            return PortState{true, ports[i].vendor_id, ports[i].product_id};
        }
    }
    return PortState{};
}

const char* methodProduct(int method)
{
    // Indexed by the value of Method, so the order here has to stay that of the enum: Hbx9,
    // Hbx9Legacy, FF.
    static const char* const products[] = {"0251", "0058", "1058"};
    return products[method];
}

// uuid of the board behind a port, empty for a bare port or none.
std::string boardBehind(const std::string& port)
{
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    if (qdx_sim_port_board(port.c_str(), uuid) != 0)
    {
        return {};
    }
    // strnlen keeps the read inside the array even if the uuid fills it without a terminating
    // zero.
    return std::string(uuid, strnlen(uuid, sizeof uuid));
}

// The board that the run began with is still in its bootloader on port.
bool stillAttached(const std::string& port, const std::string& board)
{
    // The ids tell whether the port is still there and in its bootloader; the uuid tells a
    // different board that took over the same port name. For a bare port both uuids are empty and
    // compare equal.
    const PortState state = portState(port);
    return state.found && state.vendorId == kBootloaderVendor && state.productId == kBootloaderProduct &&
           boardBehind(port) == board;
}

// Reads at most the flash plus one byte, which tells an image that does not
// fit: a huge file is not read whole. Only a regular file is read, and its
// open never waits (a pipe or a device would block it).
bool readImage(const std::string& path, std::vector<char>& image, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "Cannot open firmware file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    // The check goes through the open descriptor and not the path, so the file that is checked is
    // the one that is read, even if the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        error = "Cannot open firmware file " + path + ": not a regular file";
        return false;
    }
    // Room for 524289 bytes: a larger file fills it completely, and flash then sees a size above
    // kFlashSize. A smaller file is cut to its real length at the end.
    image.resize(kFlashSize + 1);
    size_t filled = 0;
    while (filled < image.size())
    {
        // read may deliver less than asked for, so the loop goes on until the end of the file or a
        // full buffer; an interrupted call is repeated.
        const ssize_t got = ::read(fd, image.data() + filled, image.size() - filled);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            ::close(fd);
            error = "Cannot read firmware file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0)
        {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    image.resize(filled);
    return true;
}

enum class VersionInName
{
    None,
    Found,
    OutOfRange
};

// The version "major.minor.build" in the file name of path.
VersionInName versionInName(const std::string& path, uint32_t (&version)[3])
{
    // The tail without slashes ties the match to the last part of the path: "/fw/1.2.3/image.bin"
    // has no version, "/fw/board-2.3.0.bin" has 2, 3 and 0. Of four numbers, as in "1.2.3.4.bin",
    // the first three count.
    static const std::regex pattern(R"((\d+)\.(\d+)\.(\d+)[^/\\]*$)");
    std::smatch match;
    if (!std::regex_search(path, match, pattern))
    {
        return VersionInName::None;
    }
    for (int i = 0; i < 3; ++i)
    {
        // The digits need a named string, because from_chars returns a pointer into them that is
        // compared below.
        const std::string digits = match[i + 1].str();
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), version[i]);
        // from_chars reports an overflow instead of wrapping: 4294967295 is accepted, 4294967296
        // is out of range.
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size())
        {
            return VersionInName::OutOfRange;
        }
    }
    return VersionInName::Found;
}

} // namespace

FlashRadarBaseboardHBX9::FlashRadarBaseboardHBX9() = default;
FlashRadarBaseboardHBX9::~FlashRadarBaseboardHBX9() = default;

// The hooks do nothing here, so flash also runs without a subclass that listens.
void FlashRadarBaseboardHBX9::onStatus(const std::string&) {}
void FlashRadarBaseboardHBX9::onProgress(size_t, size_t) {}

std::vector<std::string> FlashRadarBaseboardHBX9::findComPorts(const std::string& vendorId,
                                                               const std::string& productId)
{
    const std::string vid = upper(vendorId), pid = upper(productId);
    std::vector<qdx_Sim_Port_t> ports(qdx_sim_port_list(nullptr, 0) + 8);
    const uint32_t n = qdx_sim_port_list(ports.data(), static_cast<uint32_t>(ports.size()));
    std::vector<std::string> found;
    for (uint32_t i = 0; i < n && i < ports.size(); ++i)
    {
        if (vid == ports[i].vendor_id && pid == ports[i].product_id)
        {
            found.emplace_back(ports[i].name);
        }
    }
    return found;
}

bool FlashRadarBaseboardHBX9::activateBootloader(const std::string& productId, const std::string& port,
                                                 std::string& error)
{
    const std::string pid = upper(productId);
    if (pid == "0251")
    {
        return activateBootloaderRadarBaseboardHBX9(port, error, 3);
    }
    if (pid == "0058")
    {
        return activateBootloaderRadarBaseboardHBX9Legacy(port, error, 3);
    }
    if (pid == "1058")
    {
        return activateBootloaderFF(port, error, 3);
    }
    // The message quotes the id as the caller wrote it, not its upper-case form.
    error = "Unknown baseboard product id " + productId;
    return false;
}

bool FlashRadarBaseboardHBX9::activateBootloaderRadarBaseboardHBX9(const std::string& port,
                                                                   std::string& error, int attempts)
{
    return activate(Method::Hbx9, port, error, attempts);
}

bool FlashRadarBaseboardHBX9::activateBootloaderRadarBaseboardHBX9Legacy(const std::string& port,
                                                                         std::string& error, int attempts)
{
    return activate(Method::Hbx9Legacy, port, error, attempts);
}

bool FlashRadarBaseboardHBX9::activateBootloaderFF(const std::string& port, std::string& error, int attempts)
{
    return activate(Method::FF, port, error, attempts);
}

bool FlashRadarBaseboardHBX9::activate(Method method, const std::string& port, std::string& error,
                                       int attempts)
{
    const PortState state = portState(port);
    if (!state.found)
    {
        error = "Port " + port + " not found";
        return false;
    }
    // This has to come before the comparison with the baseboard ids: a board in its bootloader
    // shows other ids and would be turned away there.
    if (state.vendorId == kBootloaderVendor && state.productId == kBootloaderProduct)
    {
        error.clear(); // in its bootloader already
        return true;
    }
    // Each baseboard generation understands only its own command.
    if (state.vendorId != kBaseboardVendor || state.productId != methodProduct(static_cast<int>(method)))
    {
        error = "No answer from the board on " + port + " after " + std::to_string(std::max(1, attempts)) +
                " attempts";
        return false;
    }
    if (qdx_sim_flash_take(QDX_SIM_FLASH_ACTIVATE))
    {
        error = "Board on " + port + " refused to enter bootloader mode";
        return false;
    }
    const bool missing = qdx_sim_flash_take(QDX_SIM_FLASH_BOOTLOADER_MISSING) != 0;
    // True means that the command was accepted, not that the bootloader is there: the port keeps
    // its baseboard ids for another 1000 ms of board time. With the injected missing bootloader
    // the port goes away instead, and the result is still true.
    qdx_sim_port_schedule(port.c_str(), missing ? QDX_SIM_PORT_REMOVE : QDX_SIM_PORT_TO_BOOTLOADER,
                          kRestartIntoBootloader);
    error.clear();
    return true;
}

// The refusals up to the first onStatus leave the board as it was. From the erase on, a failure
// returns before the reset is scheduled, so the board does not leave its bootloader by itself and
// flash can be called again.
bool FlashRadarBaseboardHBX9::flash(const std::string& port, const std::string& firmwarePath,
                                    std::string& error)
{
    const PortState state = portState(port);
    if (!state.found || state.vendorId != kBootloaderVendor || state.productId != kBootloaderProduct)
    {
        error = "No board in bootloader mode on " + port;
        return false;
    }
    // Noted before the file is read, so that a board exchanged from here on is noticed in the page
    // loops.
    const std::string board = boardBehind(port);
    std::vector<char> image;
    if (!readImage(firmwarePath, image, error))
    {
        return false;
    }
    if (image.empty())
    {
        error = "Firmware file " + firmwarePath + " is empty";
        return false;
    }
    if (image.size() > kFlashSize)
    {
        error = "Firmware image " + firmwarePath + " does not fit into the " + std::to_string(kFlashSize) +
                " bytes of flash";
        return false;
    }
    // The processor starts from the stack pointer and the reset address in
    // the first two words; a shorter image could never start.
    if (image.size() < kMinimumImage)
    {
        error = "Firmware image of " + std::to_string(image.size()) + " bytes is too short to start from";
        return false;
    }
    // An image named like "...-2.3.0.bin" carries its version; the board
    // reports it after the reset. Each number is a 32-bit field.
    uint32_t version[3] = {};
    // Checked ahead of the erase, since a refusal after it would leave the board without its old
    // firmware.
    const VersionInName named = versionInName(firmwarePath, version);
    if (named == VersionInName::OutOfRange)
    {
        error = "Firmware image " + firmwarePath + " names a version beyond the board's range of " +
                std::to_string(std::numeric_limits<uint32_t>::max()) + " per number";
        return false;
    }

    onStatus("Connected to bootloader on " + port);
    onStatus("Chip erase in progress");
    sleep_for(kEraseTime);
    if (qdx_sim_flash_take(QDX_SIM_FLASH_ERASE))
    {
        error = "Chip erase failed";
        return false;
    }

    const size_t total = image.size();
    // Rounds up, so a partial last page counts: 20000 bytes give 24095 / 4096 = 5 pages, 4096
    // bytes give 1.
    const size_t pages = (total + kPageSize - 1) / kPageSize;
    const bool writeFails = qdx_sim_flash_take(QDX_SIM_FLASH_WRITE) != 0;
    onStatus("Write " + std::to_string(total) + " bytes to flash");
    for (size_t page = 0; page < pages; ++page)
    {
        // An injected failure strikes halfway: with 5 pages at page 2, offset 8192, after two
        // progress reports. With a single page it strikes at offset 0, before the first report.
        if (writeFails && page == pages / 2)
        {
            error = "Write failed at offset " + std::to_string(page * kPageSize);
            return false;
        }
        // The wait comes before the check, so a board that vanishes during a page's transfer fails
        // that same page.
        sleep_for(kPageTime);
        // Every page is a serial transfer: it fails once the board is gone.
        if (!stillAttached(port, board))
        {
            error =
                "Lost the board on " + port + " while writing at offset " + std::to_string(page * kPageSize);
            return false;
        }
        // The cap matters for a partial last page: 5 * 4096 is 20480, but the report for 20000
        // bytes ends at 20000.
        onProgress(std::min(total, (page + 1) * kPageSize), total);
    }

    const bool verifyFails = qdx_sim_flash_take(QDX_SIM_FLASH_VERIFY) != 0;
    onStatus("Verify " + std::to_string(total) + " bytes");
    // Progress starts over from the first page here, so a listener sees the total reached twice in
    // a run.
    for (size_t page = 0; page < pages; ++page)
    {
        if (verifyFails && page == pages / 2)
        {
            error = "Verify failed at offset " + std::to_string(page * kPageSize);
            return false;
        }
        sleep_for(kPageTime);
        if (!stillAttached(port, board))
        {
            error = "Lost the board on " + port + " while verifying at offset " +
                    std::to_string(page * kPageSize);
            return false;
        }
        onProgress(std::min(total, (page + 1) * kPageSize), total);
    }

    // A bare port has no uuid to store an image under; its run still succeeds. Storing after both
    // passes means that a failed run leaves the image held by the simulated board unchanged.
    if (!board.empty())
    {
        qdx_sim_set_firmware_image(board.c_str(), image.data(), static_cast<uint32_t>(image.size()));
        // A file name without a version is no error; the version is then not set here.
        if (named == VersionInName::Found)
        {
            qdx_sim_set_firmware_version(board.c_str(), version[0], version[1], version[2]);
        }
    }

    onStatus("Device reset, starting the new firmware");
    const bool noReturn = qdx_sim_flash_take(QDX_SIM_FLASH_NO_RETURN) != 0;
    // The board comes back 800 ms of its time after this call has returned, or not at all when
    // that is injected. The result is true either way, so a caller has to watch the port to know.
    qdx_sim_port_schedule(port.c_str(), noReturn ? QDX_SIM_PORT_REMOVE : QDX_SIM_PORT_TO_BASEBOARD,
                          kRestartIntoFirmware);
    error.clear();
    return true;
}

void FlashRadarBaseboardHBX9::sleep_for(int ms)
{
    // Zero and negative times return at once.
    if (ms > 0)
    {
        qdx_sim_sleep_ms(ms);
    }
}
