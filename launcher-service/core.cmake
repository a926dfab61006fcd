# launcher_core: the serving half of qkv-launcher-service (service log,
# command-line flags, paths and start-up, tool registry and state files,
# local HTTP API) and the platform layer of the whole service. The one-shot
# tasks link it too.
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets DBus)
find_package(OpenSSL 3 REQUIRED)
find_package(Threads REQUIRED)

# The tray icon is held in the program: the .ico bytes become a C++ array.
set(_launcher_icon_src ${CMAKE_CURRENT_BINARY_DIR}/launcher_icon_data.cpp)
file(READ ${CMAKE_CURRENT_LIST_DIR}/resources/launcher.ico _launcher_icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _launcher_icon_bytes "${_launcher_icon_hex}")
file(CONFIGURE OUTPUT ${_launcher_icon_src} CONTENT
"#include \"launcher/startup/LauncherIcon.h\"
namespace launcher {
namespace { const unsigned char kIcon[] = {${_launcher_icon_bytes}}; }
std::string launcherIconBytes() { return std::string(reinterpret_cast<const char*>(kIcon), sizeof kIcon); }
}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/resources/launcher.ico)

add_library(launcher_core STATIC
  src/launcher/files/FileUtil.cpp
  src/launcher/files/Descriptors.cpp
  src/launcher/files/SaveTemporary.cpp
  src/launcher/files/Json.cpp
  src/launcher/files/FolderLock.cpp
  src/launcher/log/ServiceLog.cpp
  src/launcher/log/UrlRedaction.cpp
  src/launcher/cli/FlagSet.cpp
  src/launcher/cli/Flags.cpp
  src/launcher/registry/FeatureId.cpp
  src/launcher/registry/Records.cpp
  src/launcher/registry/Rfc3339.cpp
  src/launcher/registry/ToolDetails.cpp
  src/launcher/registry/ServiceLayoutEntryStream.cpp
  src/launcher/registry/ServiceLayout.cpp
  src/launcher/registry/ServiceLayoutFile.cpp
  src/launcher/registry/HistoryReplyEntries.cpp
  src/launcher/registry/StateFileStamps.cpp
  src/launcher/registry/StateFileText.cpp
  src/launcher/registry/StateFileAppend.cpp
  src/launcher/registry/ToolWorkspace.cpp
  src/launcher/registry/InstalledTools.cpp
  src/launcher/registry/ToolRegistry.cpp
  src/launcher/http/Reply.cpp
  src/launcher/http/Cors.cpp
  src/launcher/http/Router.cpp
  src/launcher/http/ApiHandlers.cpp
  src/launcher/http/HistoryReplyBody.cpp
  src/launcher/http/RequestParser.cpp
  src/launcher/http/Connection.cpp
  src/launcher/http/TcpSocket.cpp
  src/launcher/http/ReplyHead.cpp
  src/launcher/http/ConnectionBudget.cpp
  src/launcher/http/ConnectionManager.cpp
  src/launcher/http/AdmissionPolicy.cpp
  src/launcher/http/HttpTransport.cpp
  src/launcher/http/LoopbackPeer.cpp
  src/launcher/http/WorkerPool.cpp
  src/launcher/http/HostCheck.cpp
  src/launcher/http/ApiServer.cpp
  src/launcher/startup/LauncherConf.cpp
  src/launcher/startup/LauncherService.cpp
  src/launcher/startup/ServicePaths.cpp
  src/launcher/startup/Settings.cpp
  src/launcher/startup/ServiceExit.cpp
  src/launcher/startup/StaleTempFiles.cpp
  src/launcher/startup/OpenFileLimit.cpp
  platform/linux/XdgKnownFolders.cpp
  platform/linux/FileInstallRecords.cpp
  platform/linux/LinuxProcessInfo.cpp
  platform/linux/HeadlessTray.cpp
  platform/linux/QtDesktop.cpp
  platform/linux/Desktop.cpp
  platform/linux/Programs.cpp
  platform/linux/XdgOpener.cpp
  platform/linux/DesktopToaster.cpp
  platform/linux/EnvironmentDFile.cpp
  platform/linux/CodeSignature.cpp
  platform/linux/SecureRandom.cpp
  platform/fake/FakeDesktop.cpp
  platform/fake/FakeDesktopActions.cpp
  ${_launcher_icon_src}
)
set_target_properties(launcher_core PROPERTIES AUTOMOC OFF)
target_include_directories(launcher_core PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/src
  ${CMAKE_CURRENT_LIST_DIR}/platform/include)
target_link_libraries(launcher_core PUBLIC
  nlohmann_json::nlohmann_json Qt5::Widgets OpenSSL::Crypto Threads::Threads)
sorvan_warnings(launcher_core)
sorvan_precompiled_headers(launcher_core STD)

# Shows one toast over D-Bus and stays to act on its buttons.
add_executable(qkv-toast-helper
  platform/toast_helper/main.cpp
  platform/toast_helper/notification_client.cpp
  platform/toast_helper/notification_client.h)
set_target_properties(qkv-toast-helper PROPERTIES AUTOMOC ON)
target_link_libraries(qkv-toast-helper PRIVATE launcher_core Qt5::Core Qt5::DBus)
sorvan_warnings(qkv-toast-helper)
install(TARGETS qkv-toast-helper RUNTIME DESTINATION bin)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_BINARY_DIR}/core-tests)
