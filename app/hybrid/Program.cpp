// The process entry: one window on the bundled page, with the application service behind it.
#include <malloc.h>

#include <QApplication>
#include <QByteArray>
#include <iostream>

#include "app/dialogs/DialogService.h"
#include "app/hybrid/AppRoutes.h"
#include "app/hybrid/MainPage.h"
#include "app/hybrid/MemoryTuning.h"
#include "app/hybrid/StartupGuards.h"
#include "app/hybrid/TerminationSignal.h"
#include "app/hybrid/WebEngineSwitches.h"
#include "app/runtime/NavigationManager.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/WebBridge.h"
#include "app/service/ApplicationService.h"
#include "app/service/ApplicationSingleton.h"
#include "app/service/AuthStateProvider.h"
#include "app/shell/App.h"
#include "common/client/ProtobufLogRouting.h"

namespace {

using namespace Tavri::App::PasswordManager;

// Remote debugging is for the tests and the local trial only, and then only on the loopback address; true
// when it is on.
bool SetUpRemoteDebugging() {
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  const QByteArray port = qgetenv("TAVRI_REMOTE_DEBUGGING_PORT");
  if (port.isEmpty()) {
    return false;
  }
  bool isNumber = false;
  const int value = port.toInt(&isNumber);
  if (!isNumber || value < 1 || value > 65535) {
    std::cerr << "TAVRI_REMOTE_DEBUGGING_PORT is not a port number; remote debugging stays off." << std::endl;
    return false;
  }
  qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(value));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Libraries (the web channel, the JSON and QR code libraries, the web engine's messages) copy the secrets
  // that pass through them and free the copies unwiped: every freed heap block is overwritten.
  mallopt(M_PERTURB, 0x5A);
  Hybrid::StartupGuards::SilenceBridgeLogging();
  Hybrid::StartupGuards::DisableCoreDumps();
  const bool remoteDebugging = SetUpRemoteDebugging();
  if (!remoteDebugging) {
    argc = Hybrid::StartupGuards::RemoveRemoteDebuggingSwitches(argc, argv);
  }
  Hybrid::WebEngineSwitches::SetUp();
  Hybrid::MemoryTuning::SetUp();
  // Records from disk are parsed before any relay client exists; protobuf's own complaints about them go
  // through Qt's logging from the start.
  Vorkel::Common::Client::ProtobufLogRouting::Install();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavri PasswordManager"));
  QApplication::setOrganizationName(QStringLiteral("Tavri"));

  Components::ApplicationSingleton singleton;
  Components::NavigationManager navigation;
  Components::WebBridge bridge;
  Components::Renderer renderer(bridge);
  Components::DialogService dialogs(renderer);
  const Components::RouteTable routes = Hybrid::AppRoutes::Make();
  int exitCode = 0;
  {
    Components::ApplicationService service(dialogs, navigation, bridge, singleton);
    Components::AuthStateProvider authStateProvider(service);
    renderer.SetApp(&service);
    renderer.SetErrorHandler([&renderer, &service](const std::string& message) {
      service.LogInfo("Error: " + message);
      renderer.RunDetached(service.ShowErrorAsync(message));
    });
    bridge.SetRenderer(&renderer);
    bridge.SetWindowSizeListener([&service] { service.UpdateWindowSize(); });
    bridge.SetRefusalListener([&renderer, &service](const std::string& message) {
      renderer.RunDetached(service.ShowErrorAsync(message));
    });
    bridge.SetOnFirstReady(
        [&renderer, &routes] { renderer.MountRoot(std::make_unique<Components::App>(routes)); });
    QObject::connect(&bridge, &Components::WebBridge::firstPaint,
                     [] { std::cout << "The window shows its first page." << std::endl; });

    Hybrid::MainPage window(bridge, singleton);
    // The browser tests see the page but not the window around it: for them the window says its title.
    if (remoteDebugging) {
      QObject::connect(&window, &QWidget::windowTitleChanged, [](const QString& title) {
        std::cout << "The window's title: " << title.toStdString() << std::endl;
      });
    }
    window.show();
    Hybrid::TerminationSignal termination([&window] { window.close(); });
    exitCode = QApplication::exec();
    // A wait for the pairing code ends first: the session then goes on, and may open an error box, while
    // the service is whole rather than inside its destructor; then every open dialog is cancelled.
    service.Dispose();
    dialogs.CancelAll();
    renderer.Clear();
  }
  return exitCode;
}
